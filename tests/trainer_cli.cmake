# Runs zelvane-train as a user would: the lines for one seed, and the exit
# status and message of bad arguments.

execute_process(COMMAND ${TRAIN} --seed 1 --generations 5
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
file(READ ${EXPECTED} expected)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zelvane-train --seed 1 --generations 5 exited with ${status}: ${err}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "zelvane-train printed\n${out}\nexpected\n${expected}")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "zelvane-train wrote to standard error without a terminal: ${err}")
endif()

foreach(args "--seed;-3" "--seed" "--generations;0" "--generations;x" "--bogus" "--import" "--seed;12abc")
  execute_process(COMMAND ${TRAIN} ${args}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 2)
    message(FATAL_ERROR "zelvane-train ${args} exited with ${status}, expected 2")
  endif()
  if(NOT err MATCHES "usage: zelvane-train")
    message(FATAL_ERROR "zelvane-train ${args} gave no usage message: ${err}")
  endif()
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "zelvane-train ${args} printed to standard output: ${out}")
  endif()
endforeach()
