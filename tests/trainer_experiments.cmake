# zelvane-train under other rules, as a user runs it: experiment files and
# --set give pinned lines, the printed experiment reads back to the same
# rules, a run under other rules resumes exactly and records them, weight
# files must fit the experiment's networks, and bad experiments are refused
# before anything runs.

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

include(${CMAKE_CURRENT_LIST_DIR}/trainer_support.cmake)

function(expect_same what actual expected)
  if(NOT actual STREQUAL expected)
    fail("${what} printed\n${actual}\nnot\n${expected}")
  endif()
endfunction()

# Sets `out_var` to the first `count` lines of `text`.
function(first_lines text count out_var)
  set(kept "")
  foreach(line RANGE 1 ${count})
    string(FIND "${text}" "\n" end)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${text}" 0 ${end} first)
    string(APPEND kept "${first}")
    string(SUBSTRING "${text}" ${end} -1 text)
  endforeach()
  set(${out_var} "${kept}" PARENT_SCOPE)
endfunction()

# Two experiments pinned: a small brain in a small world (Kinematic), and a
# deep brain with more mutation and a short generation (Momentum). The runs
# here are short, since the sanitizer build runs them too: the first three
# of the six pinned generations.
case("pinned experiments")
file(READ ${DATA}/train_small_brains_seed3_g6.txt small6)
file(READ ${DATA}/train_momentum_deep_seed5_g6.txt deep6)
first_lines("${small6}" 3 small)
first_lines("${deep6}" 3 deep)
train(0 --experiment ${DATA}/small_brains.toml --seed 3 --generations 3)
expect_same("small_brains.toml" "${out}" "${small}")
train(0 --experiment ${DATA}/momentum_deep.toml --momentum --seed 5 --generations 3)
expect_same("momentum_deep.toml" "${out}" "${deep}")

# The same rules by --set alone, and a --set that overrides the file.
case("--set alone and over a file")
train(0 --set world.width=800 --set world.height=600 --set world.pellets=300 --set population.size=30
        --set network.hidden=[8] --set energy.drain=20 --set breeding.survivors=4 --seed 3 --generations 3)
expect_same("the same rules by --set" "${out}" "${small}")
train(0 --experiment ${DATA}/small_brains.toml --set energy.drain=25 --seed 3 --generations 1)
if(out STREQUAL "")
  fail("--set after --experiment printed nothing")
endif()
string(SUBSTRING "${small}" 0 40 smallStart)
string(FIND "${out}" "${smallStart}" same)
if(same EQUAL 0)
  fail("--set energy.drain=25 after the file changed nothing: ${out}")
endif()

# The printed experiment reads back to the same rules, defaults included.
case("the printed experiment reads back")
train(0 --experiment ${DATA}/momentum_deep.toml --print-experiment)
file(WRITE ${WORK}/printed.toml "${out}")
set(printed "${out}")
train(0 --experiment printed.toml --print-experiment)
expect_same("the printed experiment read back" "${out}" "${printed}")
train(0 --experiment printed.toml --momentum --seed 5 --generations 3)
expect_same("the printed momentum_deep.toml" "${out}" "${deep}")
train(0 --print-experiment)
file(WRITE ${WORK}/default.toml "${out}")
# The documentation's reference is the printed default experiment, as it stands.
case("docs/files.md quotes the printed experiment")
file(READ ${DOCS}/files.md page)
string(FIND "${page}" "```toml\n${out}```" documented)
if(documented EQUAL -1)
  fail("docs/files.md does not end its experiment section with today's --print-experiment:\n${out}")
endif()
train(0 --experiment default.toml --seed 1 --generations 2)
file(READ ${DATA}/train_seed1_g5.txt seed1)
first_lines("${seed1}" 2 seed1)
expect_same("the printed default experiment" "${out}" "${seed1}")

# A run under other rules records them and resumes exactly, in them.
case("a run under other rules resumes")
train(0 --experiment ${DATA}/small_brains.toml --seed 3 --generations 2 --save-run part.json)
file(READ ${WORK}/part.json part)
if(NOT part MATCHES "^{\"format\":\"zelvane-run\",\"version\":2,\"rules\":{\"world\":{\"width\":800,")
  fail("the run file does not record its rules: ${part}")
endif()
train(0 --resume part.json --generations 1)
string(REGEX REPLACE "^[^\n]*\n[^\n]*\n" "" third "${small}")
expect_same("the resumed experiment" "${out}" "${third}")
foreach(args "--experiment;${DATA}/small_brains.toml" "--set;energy.drain=20")
  case("resume under ${args}")
  train(2 --resume part.json ${args})
  if(NOT err MATCHES "own rules" OR NOT out STREQUAL "")
    fail("--resume with ${args}: no usage error: ${out}${err}")
  endif()
endforeach()

# Weight files must fit the networks of an experiment of another shape.
case("weight files of another shape")
train(0 --experiment ${DATA}/small_brains.toml --generations 1 --export small.json)
train(0 --generations 1 --export classic.json)
train(0 --experiment ${DATA}/small_brains.toml --generations 1 --import small.json)
train(1 --experiment ${DATA}/small_brains.toml --generations 1 --import classic.json)
if(NOT err MATCHES "1248 weights, but the networks of this experiment have 56 connections" OR NOT out STREQUAL "")
  fail("a default network's file imported into [8]-brains: ${out}${err}")
endif()
train(1 --generations 1 --import small.json)
if(NOT err MATCHES "only 56 of the 1248 weights")
  fail("an [8]-brain's file imported into the default world: ${err}")
endif()

# Bad experiments: refused before any step, nothing on standard output; a
# bad file exits 1, a bad --set 2. Each message names the source, the rule
# and its range.
file(WRITE ${WORK}/typo.toml "[world]\nwidht = 800\n")
file(WRITE ${WORK}/range.toml "[population]\nsize = 1\n")
file(WRITE ${WORK}/type.toml "[energy]\ndrain = \"lots\"\n")
file(WRITE ${WORK}/broken.toml "[world]\nwidth = = 3\n")
foreach(case "1|--experiment;typo.toml|typo.toml: world.widht is not a rule; did you mean world.width?"
             "1|--experiment;range.toml|range.toml: population.size = 1 is out of range: 2 to 10000"
             "1|--experiment;type.toml|type.toml: energy.drain"
             "1|--experiment;broken.toml|broken.toml:2:"
             "1|--experiment;absent.toml|absent.toml"
             "2|--set;world.width=50000000000|world.width"
             "2|--set;network.hidden=[16,0]|network.hidden"
             "2|--set;breeding.survivors=60|breeding.survivors = 60 is out of range: 2 to population.size (50)"
             "2|--set;world.widht=3|did you mean world.width?")
  case("bad experiment: ${case}")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 status)
  list(GET parts 1 option)
  list(GET parts 2 value)
  list(GET parts 3 message)
  train(${status} ${option} ${value} --generations 1)
  string(FIND "${err}" "${message}" at)
  if(at EQUAL -1 OR NOT out STREQUAL "")
    fail("${option} ${value}: expected \"${message}\" and no output, got: ${out}${err}")
  endif()
endforeach()
# Rules each in range whose world would not fit in memory: the figure it
# needs (its estimate) and the limit.
foreach(population 1000 504 78)
  case("a population too large for memory: ${population}")
  train(2 --set population.size=${population} --set network.hidden=[256,256,256,256])
  if(NOT err MATCHES "makes a world that needs [0-9]+ bytes of memory, more than the 2147483648 \\(2 GiB\\) a world may take"
     OR NOT out STREQUAL "")
    fail("a population of ${population} networks of 198400 weights: ${out}${err}")
  endif()
endforeach()

report_cases()
