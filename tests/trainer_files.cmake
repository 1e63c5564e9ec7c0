# zelvane-train --import and --export as a user runs them.

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/folder)

include(${CMAKE_CURRENT_LIST_DIR}/trainer_support.cmake)

# Export, then import into another run: in its first generation every animal
# carries the imported weights, so the run's best network is exactly them and
# its export must match the first file byte for byte.
case("export, then import")
train(0 --seed 3 --generations 1 --export first.json)
file(READ ${WORK}/first.json first)
if(NOT first MATCHES "^\\[[-0-9]" OR NOT first MATCHES "\\]$")
  fail("first.json is not a weight array: ${first}")
endif()
train(0 --seed 9 --generations 1 --import first.json --export second.json)
file(READ ${WORK}/second.json second)
if(NOT first STREQUAL second)
  fail("the imported weights did not come back unchanged:\n${first}\n${second}")
endif()

# Bad files end the run before anything is simulated.
file(WRITE ${WORK}/short.json "[1,2,3]")
file(WRITE ${WORK}/object.json "{}")
file(WRITE ${WORK}/garbage.json "weights")
foreach(bad absent.json folder short.json object.json garbage.json)
  case("bad import: ${bad}")
  train(1 --generations 1 --import ${bad})
  if(NOT err MATCHES "cannot import ${bad}: ")
    fail("--import ${bad} gave no reason: ${err}")
  endif()
  if(NOT out STREQUAL "")
    fail("--import ${bad} simulated anyway: ${out}")
  endif()
endforeach()

case("failed export")
train(1 --generations 1 --export absent/net.json)
if(NOT err MATCHES "cannot export absent/net.json: ")
  fail("a failed export gave no reason: ${err}")
endif()

# Hostile paths. Huge files are sparse: truncate writes no data.
execute_process(COMMAND truncate -s 30G huge.json WORKING_DIRECTORY ${WORK})
execute_process(COMMAND truncate -s 4096 zeros.json WORKING_DIRECTORY ${WORK})
execute_process(COMMAND mkfifo lonely.fifo WORKING_DIRECTORY ${WORK})
foreach(case "huge.json|too large: 32212254720 bytes, more than the 16777216 bytes allowed"
             "zeros.json|not JSON: only NUL bytes \\(4096 of them\\)"
             "lonely.fifo|a fifo, not a regular file")
  case("hostile import: ${case}")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 bad)
  list(GET case 1 reason)
  train(1 --generations 1 --import ${bad})
  if(NOT err MATCHES "cannot import ${bad}: ${reason}")
    fail("--import ${bad} did not say \"${reason}\": ${err}")
  endif()
endforeach()

# A device is written to, never replaced by a file.
case("export to a device")
train(0 --seed 3 --generations 1 --export /dev/null)
execute_process(COMMAND stat -c %F /dev/null OUTPUT_VARIABLE kind OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT kind STREQUAL "character special file")
  fail("--export /dev/null left it a ${kind}")
endif()

# The reader of a fifo gets the very text a plain export writes. The shell
# holds the read end open before the trainer starts, so no timing matters.
case("export to a fifo")
execute_process(COMMAND bash -c
  "mkfifo pipe.json && exec 3<>pipe.json 4<pipe.json 3>&- && \"$0\" --seed 3 --generations 1 --export pipe.json > /dev/null && cat <&4 > from-pipe.json && test -p pipe.json"
  ${TRAIN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status ERROR_VARIABLE err)
file(READ ${WORK}/from-pipe.json piped)
if(NOT status EQUAL 0 OR NOT piped STREQUAL first)
  fail("the fifo's reader got \"${piped}\" (status ${status}: ${err})")
endif()

# A link is followed and stays; the file it names keeps its permission bits.
case("export through a link")
file(WRITE ${WORK}/kept.json "old")
file(CHMOD ${WORK}/kept.json PERMISSIONS OWNER_READ OWNER_WRITE)
file(CREATE_LINK kept.json ${WORK}/link.json SYMBOLIC)
train(0 --seed 3 --generations 1 --export link.json)
file(READ ${WORK}/kept.json kept)
execute_process(COMMAND stat -c %a ${WORK}/kept.json OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT IS_SYMLINK ${WORK}/link.json OR NOT kept STREQUAL first OR NOT mode STREQUAL "600")
  fail("--export through a link: link kept? mode ${mode}, text ${kept}")
endif()

# The longest name a folder takes exports and imports like any other.
case("the longest name")
string(REPEAT "n" 250 long)
train(0 --seed 3 --generations 1 --export ${long}.json)
train(0 --seed 9 --generations 1 --import ${long}.json)
file(GLOB leftovers ${WORK}/.zelvane-*)
if(leftovers)
  fail("temporary files left behind: ${leftovers}")
endif()

report_cases()
