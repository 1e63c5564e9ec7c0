# zelvane-train --save-run and --resume as a user runs them: a run saved
# after some generations and resumed prints exactly the lines the run that
# never stopped prints, and saves exactly its file; bad run files and
# arguments that cannot go with --resume are refused.

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(train expected_status)
  execute_process(COMMAND ${TRAIN} ${ARGN} WORKING_DIRECTORY ${WORK}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "zelvane-train ${ARGN} exited with ${status}, expected ${expected_status}: ${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# Seven generations saved, five resumed: lines 8 to 12 of twelve at once;
# shorter runs in the Momentum model and with a key held. The resumed run
# also ends in the same run file as the run that never stopped.
foreach(case "3;12;7" "5;4;2;--hold-key" "8;4;2;--momentum")
  list(GET case 0 seed)
  list(GET case 1 total)
  list(GET case 2 part)
  set(options ${case})
  list(REMOVE_AT options 0 1 2)
  math(EXPR rest "${total} - ${part}")
  set(held "")
  list(FIND options --hold-key at)
  if(at GREATER -1)
    set(held --hold-key)
  endif()
  train(0 --seed ${seed} ${options} --generations ${total} --save-run whole.json)
  set(expected "${out}")
  foreach(line RANGE 1 ${part})
    string(FIND "${expected}" "\n" end)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${expected}" ${end} -1 expected)
  endforeach()
  train(0 --seed ${seed} ${options} --generations ${part} --save-run part.json)
  train(0 --resume part.json ${held} --generations ${rest} --save-run resumed.json)
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "--seed ${seed} ${options}: the resumed run printed\n${out}\nnot the lines after ${part} of ${total}:\n${expected}")
  endif()
  file(READ ${WORK}/whole.json whole)
  file(READ ${WORK}/resumed.json resumed)
  if(NOT whole STREQUAL resumed)
    message(FATAL_ERROR "--seed ${seed} ${options}: the resumed run ended in another state than the whole run")
  endif()
endforeach()
if(NOT whole MATCHES "^{\"format\":\"zelvane-run\",\"version\":1,\"seed\":8,\"model\":\"Momentum\",")
  message(FATAL_ERROR "not a run file of seed 8 in the Momentum model: ${whole}")
endif()

# --resume takes the seed, the model and the networks from the file.
foreach(args "--seed;3" "--seed;1" "--momentum" "--import;whole.json" "--generations;2;--seed;4")
  train(2 --resume whole.json ${args})
  if(NOT err MATCHES "usage: zelvane-train" OR NOT out STREQUAL "")
    message(FATAL_ERROR "--resume with ${args}: no usage error: ${out}${err}")
  endif()
endforeach()
train(2 --save-run)
train(2 --resume)

# Bad run files end the trainer before anything is simulated.
train(0 --generations 1 --export weights.json)
file(WRITE ${WORK}/empty.json "")
file(WRITE ${WORK}/version.json "{\"format\":\"zelvane-run\",\"version\":2}")
foreach(case "absent.json|no such file"
             ".|a directory, not a regular file"
             "empty.json|empty file"
             "weights.json|a weight file, not a run file"
             "version.json|version: 2 is not a version this program reads")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 reason)
  train(1 --resume ${file})
  string(FIND "${err}" "zelvane-train: cannot resume ${file}: ${reason}" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "--resume ${file} gave no reason: ${err}")
  endif()
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "--resume ${file} simulated anyway: ${out}")
  endif()
endforeach()

train(1 --generations 1 --save-run absent/run.json)
if(NOT err MATCHES "cannot save the run absent/run.json: cannot write: ")
  message(FATAL_ERROR "a failed save gave no reason: ${err}")
endif()
