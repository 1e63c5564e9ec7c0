# What the trainer's CMake tests share. Each sets TRAIN (the program) and
# WORK (its working folder) before including this.
cmake_policy(VERSION 3.20)

# Cases. Each part of a test starts with case(NAME), each row of a table of
# cases with the row in its name. A failed check (fail) names its case and
# lets the test go on to the next check, so one run shows every case that
# fails; the test's last line, report_cases(), lists them and fails if any
# did. (A check after a failed one in the same case may fail for its sake.)
function(case name)
  string(REPLACE ";" " " name "${name}")  # a row's arguments, as the name of a list element
  set_property(GLOBAL PROPERTY trainer_case "${name}")
  set_property(GLOBAL APPEND PROPERTY trainer_cases "${name}")
endfunction()

# Reports a failed check of the current case, as message(SEND_ERROR) does:
# the test goes on, and ends failing.
function(fail)
  get_property(current GLOBAL PROPERTY trainer_case)
  set(text "")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE ${last})
    string(APPEND text "${ARGV${i}}")
  endforeach()
  message(SEND_ERROR "case \"${current}\" failed: ${text}")
  get_property(failed GLOBAL PROPERTY trainer_failed)
  if(NOT current IN_LIST failed)
    set_property(GLOBAL APPEND PROPERTY trainer_failed "${current}")
  endif()
endfunction()

# Lists the failed cases by name and fails if there are any.
function(report_cases)
  get_property(cases GLOBAL PROPERTY trainer_cases)
  get_property(failed GLOBAL PROPERTY trainer_failed)
  list(LENGTH cases caseCount)
  list(LENGTH failed failedCount)
  if(failedCount GREATER 0)
    list(JOIN failed "\n  " names)
    message(FATAL_ERROR "${failedCount} of ${caseCount} cases failed:\n  ${names}")
  endif()
  message(STATUS "${caseCount} cases passed")
endfunction()

# Runs zelvane-train with ARGN in WORK, fails unless it exits with
# `expected_status`, and sets `out` and `err` to what it printed.
function(train expected_status)
  execute_process(COMMAND ${TRAIN} ${ARGN} WORKING_DIRECTORY ${WORK}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL expected_status)
    fail("zelvane-train ${ARGN} exited with ${status}, expected ${expected_status}: ${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()
