# zelvane-train --save-run and --resume as a user runs them: a run saved
# after some generations and resumed prints exactly the lines the run that
# never stopped prints, and saves exactly its file; bad run files and
# arguments that cannot go with --resume are refused.

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# Sets `out_var` to `text` without its first `count` lines.
function(drop_lines text count out_var)
  foreach(line RANGE 1 ${count})
    string(FIND "${text}" "\n" end)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${text}" ${end} -1 text)
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# A usage error: one line that says what is wrong, one that points to --help.
set(usage_error "^zelvane-train: [^\n]+\nTry 'zelvane-train --help' for more information\\.\n$")

include(${CMAKE_CURRENT_LIST_DIR}/trainer_support.cmake)

# Seven generations saved, five resumed: the saved run prints lines 1 to 7 of
# the pinned twelve-generation run, the resumed one lines 8 to 12.
file(READ ${DATA}/train_seed3_g12.txt pinned)
drop_lines("${pinned}" 7 rest)
string(LENGTH "${pinned}" length)
string(LENGTH "${rest}" restLength)
math(EXPR length "${length} - ${restLength}")
string(SUBSTRING "${pinned}" 0 ${length} first)
train(0 --seed 3 --generations 7 --save-run part.json)
if(NOT out STREQUAL first)
  message(FATAL_ERROR "--seed 3 --generations 7 printed\n${out}\nnot lines 1 to 7 of\n${pinned}")
endif()
train(0 --resume part.json --generations 5)
if(NOT out STREQUAL rest)
  message(FATAL_ERROR "the resumed run printed\n${out}\nnot lines 8 to 12 of\n${pinned}")
endif()

# Shorter runs in the Momentum model and with the speed kept, against the run
# that never stopped: the same lines, and the same run file at the end.
foreach(case "5;--keep-speed" "5;--hold-key" "8;--momentum")
  list(GET case 0 seed)
  list(GET case 1 option)
  set(held "")
  if(option STREQUAL "--keep-speed" OR option STREQUAL "--hold-key")
    set(held ${option})
  endif()
  train(0 --seed ${seed} ${option} --generations 4 --save-run whole.json)
  drop_lines("${out}" 2 expected)
  train(0 --seed ${seed} ${option} --generations 2 --save-run part.json)
  train(0 --resume part.json ${held} --generations 2 --save-run resumed.json)
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "--seed ${seed} ${option}: the resumed run printed\n${out}\nnot lines 3 and 4:\n${expected}")
  endif()
  file(READ ${WORK}/whole.json whole)
  file(READ ${WORK}/resumed.json resumed)
  if(NOT whole STREQUAL resumed)
    message(FATAL_ERROR "--seed ${seed} ${option}: the resumed run ended in another state than the whole run")
  endif()
endforeach()
if(NOT whole MATCHES "^{\"format\":\"zelvane-run\",\"version\":1,\"seed\":8,\"model\":\"Momentum\",")
  message(FATAL_ERROR "not a run file of seed 8 in the Momentum model: ${whole}")
endif()

# --resume takes the seed, the model and the networks from the file.
foreach(args "--seed;3" "--seed;1" "--momentum" "--import;whole.json" "--generations;2;--seed;4")
  train(2 --resume whole.json ${args})
  if(NOT err MATCHES "${usage_error}" OR NOT out STREQUAL "")
    message(FATAL_ERROR "--resume with ${args}: no usage error: ${out}${err}")
  endif()
endforeach()
train(2 --save-run)
train(2 --resume)

# Bad run files end the trainer before anything is simulated.
train(0 --generations 1 --export weights.json)
file(WRITE ${WORK}/empty.json "")
file(WRITE ${WORK}/version.json "{\"format\":\"zelvane-run\",\"version\":3}")
foreach(case "absent.json|no such file"
             ".|a directory, not a regular file"
             "empty.json|empty file"
             "weights.json|a weight file, not a run file"
             "version.json|version: 3 is not a version this program reads")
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
