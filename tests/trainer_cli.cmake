# Runs zelvane-train as a user would: the lines of pinned runs, its version,
# and the exit status and message of bad arguments.

# Each pinned run: its arguments and the file of the lines it must print,
# bit for bit (two seeds, both locomotion models).
foreach(run "--seed;1;--generations;5|train_seed1_g5.txt"
            "--seed;7;--generations;6;--momentum|train_seed7_g6_momentum.txt")
  string(REPLACE "|" ";" parts "${run}")
  list(GET parts -1 file)
  list(REMOVE_AT parts -1)
  execute_process(COMMAND ${TRAIN} ${parts}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  file(READ ${DATA}/${file} expected)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "zelvane-train ${parts} exited with ${status}: ${err}")
  endif()
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "zelvane-train ${parts} printed\n${out}\nexpected\n${expected}")
  endif()
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "zelvane-train wrote to standard error without a terminal: ${err}")
  endif()
endforeach()

execute_process(COMMAND ${TRAIN} --version
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out STREQUAL "zelvane-train ${VERSION}\n" OR NOT err STREQUAL "")
  message(FATAL_ERROR "zelvane-train --version exited with ${status}, printed \"${out}\" and \"${err}\"")
endif()

foreach(args "--seed;-3" "--seed" "--generations;0" "--generations;x" "--bogus" "--import" "--seed;12abc"
    "--seed; -1" "--seed;+1" "--seed; 1" "--generations; -18446744073709551614")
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
