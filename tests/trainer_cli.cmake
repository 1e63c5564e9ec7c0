# Runs zelvane-train as a user would: the lines of pinned runs, its version,
# and the exit status and message of bad arguments.

# Each pinned run: its arguments and the file of the lines it must print,
# bit for bit (two seeds, both locomotion models). A value goes after its
# option or after '=', and --quiet changes nothing off a terminal.
foreach(run "--seed;1;--generations;5|train_seed1_g5.txt"
            "--seed=1;--generations=5;--quiet|train_seed1_g5.txt"
            "--seed;7;--generations;6;--momentum|train_seed7_g6_momentum.txt"
            "--generations=6;--momentum;--seed;7|train_seed7_g6_momentum.txt")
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

# A usage error: one line that says what is wrong, naming the option, and
# one that points to --help; never the whole usage.
foreach(case "--seed;-3|--seed needs a whole number, not -3"
             "--seed|--seed needs a whole number, not nothing"
             "--seed=|--seed needs a whole number, not nothing"
             "--seed=12abc|--seed needs a whole number, not 12abc"
             "--generations;0|--generations needs a whole number from 1 to 1000000000, not 0"
             "--generations=x|--generations needs a whole number from 1 to 1000000000, not x"
             "--bogus|unknown argument --bogus"
             "--bogus=1|unknown argument --bogus=1"
             "--import|--import needs a file name"
             "--import=|--import needs a file name"
             "--set=energy.drain|--set needs KEY=VALUE, not energy.drain"
             "--momentum=yes|--momentum takes no value"
             "--quiet=1|--quiet takes no value"
             "--help=all|--help takes no value"
             "--seed;12abc|--seed needs a whole number, not 12abc"
             "--seed; -1|--seed needs a whole number, not  -1"
             "--seed;+1|--seed needs a whole number, not +1"
             "--seed; 1|--seed needs a whole number, not  1"
             "--generations; -18446744073709551614|--generations needs a whole number")
  string(REPLACE "|" ";" args "${case}")
  list(GET args -1 message)
  list(REMOVE_AT args -1)
  execute_process(COMMAND ${TRAIN} ${args}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 2)
    message(FATAL_ERROR "zelvane-train ${args} exited with ${status}, expected 2")
  endif()
  string(FIND "${err}" "zelvane-train: ${message}" at)
  if(NOT at EQUAL 0 OR NOT err MATCHES "^zelvane-train: [^\n]+\nTry 'zelvane-train --help' for more information\\.\n$")
    message(FATAL_ERROR "zelvane-train ${args}: not the two lines of a usage error saying \"${message}\": ${err}")
  endif()
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "zelvane-train ${args} printed to standard output: ${out}")
  endif()
endforeach()

# --help: the whole usage on standard output, every option in it, status 0.
execute_process(COMMAND ${TRAIN} --help OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR NOT out MATCHES "^usage: zelvane-train ")
  message(FATAL_ERROR "zelvane-train --help exited with ${status}: ${err}${out}")
endif()
foreach(option --seed --seeds --resume --generations --experiment --set --print-experiment --momentum --keep-speed
               --import --export --save-run --jobs --log --quiet --print-slices --help --version)
  if(NOT out MATCHES "\n  ${option} ")
    message(FATAL_ERROR "zelvane-train --help does not explain ${option}:\n${out}")
  endif()
endforeach()
# --hold-key, the old name of --keep-speed, is told as the same option and
# runs the same run.
if(NOT out MATCHES "\n  --keep-speed \\(--hold-key\\) [^\n]*\n[^\n]*--hold-key is the same option")
  message(FATAL_ERROR "zelvane-train --help does not tell --hold-key as --keep-speed:\n${out}")
endif()
execute_process(COMMAND ${TRAIN} --seed 2 --generations 3 --keep-speed OUTPUT_VARIABLE kept RESULT_VARIABLE status)
execute_process(COMMAND ${TRAIN} --seed 2 --generations 3 --hold-key OUTPUT_VARIABLE held)
execute_process(COMMAND ${TRAIN} --seed 2 --generations 3 OUTPUT_VARIABLE plain)
if(NOT status EQUAL 0 OR NOT kept STREQUAL held OR kept STREQUAL plain)
  message(FATAL_ERROR "--keep-speed printed\n${kept}\n--hold-key\n${held}\nand neither\n${plain}")
endif()

# --experiment=FILE, and --set=KEY=VALUE split at the first '=': the rule is
# energy.drain, its value 25, over the file's 20.
execute_process(COMMAND ${TRAIN} --experiment=${DATA}/small_brains.toml --set=energy.drain=25 --print-experiment
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out MATCHES "\nwidth = 800\n" OR NOT out MATCHES "\ndrain = 25.0\n")
  message(FATAL_ERROR "--experiment=FILE --set=energy.drain=25: ${status} ${err}${out}")
endif()
