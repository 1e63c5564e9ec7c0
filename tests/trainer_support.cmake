# What the trainer's CMake tests share. Each sets TRAIN (the program) and
# WORK (its working folder) before including this.

# Runs zelvane-train with ARGN in WORK, fails unless it exits with
# `expected_status`, and sets `out` and `err` to what it printed.
function(train expected_status)
  execute_process(COMMAND ${TRAIN} ${ARGN} WORKING_DIRECTORY ${WORK}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "zelvane-train ${ARGN} exited with ${status}, expected ${expected_status}: ${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()
