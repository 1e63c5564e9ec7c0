# zelvane-train --vary as a user runs it: every combination of the varied
# values with every seed, in order, each run's lines those of its single run
# under the same rules whatever the threads; the log's columns of the varied
# rules; slices of the runs that join into the whole; and the refusals, before
# any run, of bad values and bad company.

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/trainer_support.cmake)

# A small world, so that the many runs stay quick under the sanitizers.
set(small --set population.size=10 --set world.pellets=20)
set(sweep ${small} --vary network.hidden=[8],[16,16] --vary "energy.drain=10, 20" --seeds 1-2 --generations 2)
train(0 ${sweep} --jobs 1 --log vary.csv)
set(whole "${out}")
train(0 ${sweep} --jobs 2)
if(NOT out STREQUAL whole)
  fail("--jobs 1 printed\n${whole}\n--jobs 2 printed\n${out}")
endif()

# The combinations in the order given, the first --vary slowest, the seeds
# ascending in each; every run's lines its single run's, led by the values
# as TOML writes them and the seed.
case("the combinations in order")
set(expected "")
foreach(hidden "[8]" "[16,16]")
  foreach(drain 10 20)
    foreach(seed 1 2)
      train(0 ${small} --set network.hidden=${hidden} --set energy.drain=${drain} --seed ${seed} --generations 2)
      string(REGEX REPLACE "([^\n]*\n)" "${hidden} ${drain}.0 ${seed} \\1" lines "${out}")
      string(APPEND expected "${lines}")
    endforeach()
  endforeach()
endforeach()
if(NOT whole STREQUAL expected)
  fail("the sweep printed\n${whole}\nits single runs print\n${expected}")
endif()

# The log: a column per varied rule, named by it, before the seed; a value
# with a comma quoted.
case("the log's columns")
file(STRINGS ${WORK}/vary.csv rows)
list(LENGTH rows row_count)
list(GET rows 0 header)
list(GET rows 1 first)
list(GET rows 9 ninth)
if(NOT row_count EQUAL 17 OR NOT header MATCHES "^network\\.hidden,energy\\.drain,seed,generation,steps,"
   OR NOT first MATCHES "^\\[8\\],10\\.0,1,1," OR NOT ninth MATCHES "^\"\\[16,16\\]\",10\\.0,1,1,")
  fail("the log's columns of the varied rules are wrong:\n${header}\n${first}\n${ninth}")
endif()

# The manifest beside the log: how the results were made, and that the sweep
# ended complete.
case("the manifest")
file(READ ${WORK}/vary.manifest.json manifest)
string(JSON version GET "${manifest}" version)
string(JSON command_length LENGTH "${manifest}" command)
string(JSON varied_key GET "${manifest}" sweep varied 1 key)
string(JSON second_value GET "${manifest}" sweep varied 0 values 1)
string(JSON seeds GET "${manifest}" sweep seeds)
string(JSON hidden GET "${manifest}" sweep experiment network hidden)
string(JSON population GET "${manifest}" sweep experiment population size)
string(JSON runs GET "${manifest}" sweep runs)
string(JSON how GET "${manifest}" ended how)
string(JSON steps GET "${manifest}" ended update_steps)
string(JSON animal_steps GET "${manifest}" ended animal_steps)
string(JSON host GET "${manifest}" host)
string(JSON vector_path GET "${manifest}" vector_path)
string(JSON started GET "${manifest}" started)
if(NOT version EQUAL 1 OR NOT command_length EQUAL 17 OR NOT varied_key STREQUAL "energy.drain"
   OR NOT second_value STREQUAL "[16,16]" OR NOT seeds STREQUAL "1-2" OR NOT hidden STREQUAL "[ 32, 32 ]"
   OR NOT population EQUAL 10
   OR NOT runs EQUAL 8 OR NOT how STREQUAL "complete" OR steps LESS 8 OR animal_steps LESS steps
   OR host STREQUAL "" OR NOT vector_path MATCHES "^(AVX-512|AVX2|SSE2)$"
   OR NOT started MATCHES "^20[0-9][0-9]-[01][0-9]-[0-3][0-9]T")
  fail("the manifest is not what the sweep was:\n${manifest}")
endif()

# Three slices of the eight runs, as three array tasks run them, join into
# the whole sweep; --print-slices names the runs of each.
case("three slices join into the sweep")
set(joined "")
foreach(k 0 1 2)
  train(0 ${sweep} --slice ${k}/3)
  string(APPEND joined "${out}")
endforeach()
if(NOT joined STREQUAL whole)
  fail("the slices printed\n${joined}\nthe whole sweep\n${whole}")
endif()
train(0 ${sweep} --print-slices 3)
if(NOT out STREQUAL "1-2\n3-5\n6-8\n")
  fail("--print-slices 3 of 8 runs printed\n${out}")
endif()

# Refused before any run, with status 2 and nothing on standard output.
set(refusals
  "--vary network.hidden=[8],[0] --seed 1|--vary network.hidden=[8],[0]: network.hidden"
  "--vary population.size=10,20 --set breeding.survivors=15|--vary population.size=10: breeding.survivors = 15 is out of range"
  "--vary energy.drain=10,10.0|energy.drain = 10.0 is given twice"
  "--vary energy.drain=0.0,-0.0|energy.drain = -0.0 is given twice (as 0.0)"
  "--vary energy.drain=10,,20|--vary energy.drain=10,,20: value 2 is empty"
  "--vary energy.drain=10,20,|--vary energy.drain=10,20,: value 3 is empty"
  "--vary energy.drain=10 --vary energy.drain=20|energy.drain is varied by another --vary"
  "--vary no.such=1|no.such"
  "--vary energy.drain|--vary needs KEY=V1,V2"
  "--vary energy.drain=10 --resume run.json|--vary cannot go with it"
  "--vary energy.drain=10 --export best.json|--export with --vary writes a file per run into a folder: end best.json with '/'"
  "--vary energy.drain=10 --print-experiment|--print-experiment prints one experiment"
  "--seeds 1-2 --slice 2/3|--slice: the sweep has only 2 runs"
  "--seed 1 --slice 0/2|--slice needs --seeds or --vary"
  "--seeds 1-2 --slice 1|--slice needs K/N")
foreach(refusal IN LISTS refusals)
  case("refused: ${refusal}")
  string(REPLACE "|" ";" parts "${refusal}")
  list(GET parts 0 arguments)
  list(GET parts 1 said)
  separate_arguments(arguments UNIX_COMMAND "${arguments}")
  train(2 ${arguments} --generations 1)
  string(FIND "${err}" "${said}" at)
  if(at EQUAL -1 OR NOT out STREQUAL "")
    fail("zelvane-train ${arguments} said\n${err}\nprinted\n${out}\nexpected it to say\n${said}")
  endif()
endforeach()

report_cases()
