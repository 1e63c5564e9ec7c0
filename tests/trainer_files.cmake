# zelvane-train --import and --export as a user runs them.

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/folder)

function(train expected_status)
  execute_process(COMMAND ${TRAIN} ${ARGN} WORKING_DIRECTORY ${WORK}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "zelvane-train ${ARGN} exited with ${status}, expected ${expected_status}: ${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# Export, then import into another run: in its first generation every animal
# carries the imported weights, so the run's best network is exactly them and
# its export must match the first file byte for byte.
train(0 --seed 3 --generations 1 --export first.json)
file(READ ${WORK}/first.json first)
if(NOT first MATCHES "^\\[[-0-9]" OR NOT first MATCHES "\\]$")
  message(FATAL_ERROR "first.json is not a weight array: ${first}")
endif()
train(0 --seed 9 --generations 1 --import first.json --export second.json)
file(READ ${WORK}/second.json second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "the imported weights did not come back unchanged:\n${first}\n${second}")
endif()

# Bad files end the run before anything is simulated.
file(WRITE ${WORK}/short.json "[1,2,3]")
file(WRITE ${WORK}/object.json "{}")
file(WRITE ${WORK}/garbage.json "weights")
foreach(bad absent.json folder short.json object.json garbage.json)
  train(1 --generations 1 --import ${bad})
  if(NOT err MATCHES "cannot import ${bad}: ")
    message(FATAL_ERROR "--import ${bad} gave no reason: ${err}")
  endif()
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "--import ${bad} simulated anyway: ${out}")
  endif()
endforeach()

train(1 --generations 1 --export absent/net.json)
if(NOT err MATCHES "cannot export absent/net.json: ")
  message(FATAL_ERROR "a failed export gave no reason: ${err}")
endif()
