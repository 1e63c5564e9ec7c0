# zelvane-train --seeds, --jobs and --log as a user runs them: the same lines
# whatever the threads, each seed's lines those of its single run, the log's
# rows beside the lines, and the usage errors of bad sweeps.

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# A usage error: one line that says what is wrong, one that points to --help.
set(usage_error "^zelvane-train: [^\n]+\nTry 'zelvane-train --help' for more information\\.\n$")

include(${CMAKE_CURRENT_LIST_DIR}/trainer_support.cmake)

set(header "seed,generation,steps,alive,average_fitness,generation_best,best_score,fitness_min,fitness_p10,fitness_p50,fitness_p90,fitness_max,diversity,pc1,pc2")

# Seeds 1-8 on one thread and on two.
case("seeds 1-8 on one thread and on two")
train(0 --seeds 1-8 --generations 2 --jobs 1 --log one.csv)
set(one "${out}")
train(0 --seeds 8,1-7 --generations 2 --jobs 2 --log two.csv)
if(NOT one STREQUAL out)
  fail("--jobs 1 printed\n${one}\n--jobs 2 printed\n${out}")
endif()
file(READ ${WORK}/one.csv one_log)
file(READ ${WORK}/two.csv two_log)
if(NOT one_log STREQUAL two_log)
  fail("the logs of --jobs 1 and --jobs 2 differ:\n${one_log}\n${two_log}")
endif()

# Each seed's lines are its single run's lines with the seed in front, and
# each log row carries the same generation, average and best score.
case("each seed as its single run")
string(REGEX REPLACE "\n$" "" lines "${one}")
string(REPLACE "\n" ";" lines "${lines}")
string(REGEX REPLACE "\n$" "" rows "${one_log}")
string(REPLACE "\n" ";" rows "${rows}")
list(POP_FRONT rows first_row)
if(NOT first_row STREQUAL header)
  fail("the log's header is\n${first_row}\nexpected\n${header}")
endif()
list(LENGTH lines line_count)
list(LENGTH rows row_count)
if(NOT line_count EQUAL 16 OR NOT row_count EQUAL 16)
  fail("expected 16 lines and rows, got ${line_count} and ${row_count}")
endif()
foreach(seed RANGE 1 8)
  train(0 --seed ${seed} --generations 2)
  string(REGEX REPLACE "\n$" "" body "${out}")
  string(REPLACE "\n" "\n${seed} " body "${body}")
  set(prefixed "${seed} ${body}\n")
  string(FIND "${one}" "${prefixed}" at)
  if(at EQUAL -1)
    fail("the sweep does not hold seed ${seed}'s lines:\n${prefixed}")
  endif()
endforeach()
foreach(i RANGE 15)
  list(GET lines ${i} line)
  list(GET rows ${i} row)
  string(REPLACE "," ";" fields "${row}")
  list(LENGTH fields field_count)
  list(GET fields 0 seed)
  list(GET fields 1 generation)
  list(GET fields 4 average)
  list(GET fields 6 best)
  if(NOT field_count EQUAL 15 OR NOT line STREQUAL "${seed} ${generation} ${average} ${best}")
    fail("row\n${row}\ndoes not match line\n${line}")
  endif()
  list(GET fields 3 alive)
  list(GET fields 2 steps)
  list(GET fields 7 minimum)
  list(GET fields 11 maximum)
  if(steps LESS 1 OR steps GREATER 7200 OR alive LESS 0 OR alive GREATER 50
     OR (alive GREATER 0 AND NOT steps EQUAL 7200) OR (steps LESS 7200 AND NOT alive EQUAL 0))
    fail("row ${row}: a generation ends after 7200 steps or when no animal lives")
  endif()
  if(minimum GREATER average OR average GREATER maximum)
    fail("row ${row}: the average lies outside the fitness range")
  endif()
  # Bred networks differ: their distance from the centroid is more than 0.
  list(GET fields 12 diversity)
  if(NOT diversity MATCHES "^[0-9]+(\\.[0-9]+)?(e[-+][0-9]+)?$" OR diversity EQUAL 0)
    fail("row ${row}: no diversity of the networks")
  endif()
  # The shares of the first two principal components: bred networks differ,
  # so the first explains some of it, never more than all, the second no
  # more than the first. (CMake compares decimals only as text, so the
  # shares are checked by their form: 0.xxx, or 1 exactly.)
  list(GET fields 13 pc1)
  list(GET fields 14 pc2)
  foreach(share IN ITEMS "${pc1}" "${pc2}")
    if(NOT share MATCHES "^(0\\.[0-9]+(e-[0-9]+)?|[0-9]e-[0-9]+|1|0)$")
      fail("row ${row}: a component's share ${share} is not in [0, 1]")
    endif()
  endforeach()
  if(pc1 STREQUAL "0" OR pc1 STRLESS pc2)
    fail("row ${row}: pc1 ${pc1} must be above 0 and at least pc2 ${pc2}")
  endif()
endforeach()

# A single run's log: its seed in the first column, and the lines unchanged.
case("a single run's log")
train(0 --seed 5 --generations 2 --log single.csv)
set(single "${out}")
train(0 --seed 5 --generations 2)
if(NOT single STREQUAL out)
  fail("--log changed the lines:\n${single}\n${out}")
endif()
file(STRINGS ${WORK}/single.csv single_rows)
list(GET single_rows 2 last_row)
if(NOT single_rows MATCHES "^seed," OR NOT last_row MATCHES "^5,2,")
  fail("single.csv:\n${single_rows}")
endif()

# A log that cannot be written ends the run before anything is simulated.
case("a log that cannot be written")
foreach(path "no-such-folder/log.csv" ".")
  train(1 --seeds 1-2 --generations 1 --log ${path})
  if(NOT err MATCHES "cannot write the log" OR NOT out STREQUAL "")
    fail("--log ${path}: ${err}${out}")
  endif()
endforeach()

# Bad sweeps are usage errors.
file(WRITE ${WORK}/weights.json "[]")
foreach(args
    "--seeds;5-3" "--seeds;a-b" "--seeds" "--seeds;1,2,1" "--seeds;1-1000001" "--seeds;3,,4"
    "--jobs;0" "--jobs;x" "--jobs;-1" "--seeds;1-2;--seed;3" "--seed;3;--seeds;1-2"
    "--seeds;1-2;--import;weights.json" "--import;weights.json;--seeds;1-2" "--seeds;1-2;--export;out.json"
    "--log" "--print-slices;2")
  case("bad sweep: ${args}")
  train(2 ${args})
  if(NOT err MATCHES "${usage_error}" OR NOT out STREQUAL "")
    fail("zelvane-train ${args}: ${err}${out}")
  endif()
endforeach()

execute_process(COMMAND ${TRAIN} --seeds "" OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 2 OR NOT err MATCHES "the seed list is empty")
  fail("an empty seed list: ${status} ${err}")
endif()

# The slices scripts/sweep hands to its array tasks.
case("slices")
train(0 --seeds 1-10 --generations 2 --print-slices 4)
if(NOT out STREQUAL "1-2\n3-5\n6-7\n8-10\n")
  fail("--print-slices 4 of 1-10 printed\n${out}")
endif()

# A sweep keeps its runs: --save-run DIR/ and --export DIR/ write a file per
# run into folders made for them, each the very file the run alone writes,
# and the manifest beside the log lists them. Each row: the sweep's options,
# a run's file name, and the options of that run alone.
set(small --set population.size=6 --set world.pellets=12 --set network.hidden=[8] --generations 3)
foreach(row
    "--seeds;5-7|seed-7.json|--seed;7"
    "--seeds;5-7|seed-5.json|--seed;5"
    "--vary;world.pellets=10,11,12;--seeds;6-7|3-seed-7.json|--seed;7;--set;world.pellets=12"
    "--vary;world.pellets=10,11,12;--seeds;6-7|1-seed-6.json|--seed;6;--set;world.pellets=10")
  string(FIND "${row}" "|" first)
  string(SUBSTRING "${row}" 0 ${first} sweep)
  string(SUBSTRING "${row}" ${first} -1 rest)
  string(SUBSTRING "${rest}" 1 -1 rest)
  string(FIND "${rest}" "|" second)
  string(SUBSTRING "${rest}" 0 ${second} name)
  math(EXPR second "${second} + 1")
  string(SUBSTRING "${rest}" ${second} -1 alone)
  case("a sweep keeps its runs: ${sweep} ${name}")
  file(REMOVE_RECURSE ${WORK}/kept)
  train(0 ${sweep} ${small} --jobs 2 --save-run kept/runs/ --export kept/weights/ --log kept.csv)
  train(0 ${small} ${alone} --save-run alone.json --export alone-weights.json)
  foreach(pair "runs/${name};alone.json" "weights/${name};alone-weights.json")
    list(GET pair 0 kept)
    list(GET pair 1 single)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/kept/${kept} ${WORK}/${single} RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      fail("${sweep}: kept/${kept} is not the file of ${alone} alone")
    endif()
  endforeach()
  file(READ ${WORK}/kept.manifest.json manifest)
  string(FIND "${manifest}" "\"kept/runs/${name}\"" listed)
  string(FIND "${manifest}" "\"kept/weights/${name}\"" listedWeights)
  if(listed EQUAL -1 OR listedWeights EQUAL -1)
    fail("${sweep}: the manifest does not list ${name}:\n${manifest}")
  endif()
endforeach()
file(GLOB kept_runs RELATIVE ${WORK}/kept/runs ${WORK}/kept/runs/*)
list(LENGTH kept_runs kept_count)
if(NOT kept_count EQUAL 6)
  fail("a sweep of 6 runs kept ${kept_runs}")
endif()

# A file name, not a folder, for a sweep's files is a usage error that says
# how to name a folder.
foreach(option --save-run --export)
  case("a sweep's files need a folder: ${option}")
  train(2 --seeds 1-2 ${option} out.json)
  if(NOT err MATCHES "${usage_error}" OR NOT err MATCHES "end out.json with '/'")
    fail("--seeds ${option} out.json: ${err}")
  endif()
endforeach()

# A world large enough to step on threads: the same lines on one thread and
# on three, alone and in a sweep that shares the CPUs out, whose manifest
# records how.
case("threads: the same lines")
set(big --set population.size=300 --set world.pellets=600 --set time.generation_seconds=0.5 --set network.hidden=[8])
train(0 --seed 4 --generations 3 ${big} --threads 1)
set(one_thread "${out}")
train(0 --seed 4 --generations 3 ${big} --threads 3)
if(NOT out STREQUAL one_thread)
  fail("--threads 1 printed\n${one_thread}\n--threads 3 printed\n${out}")
endif()
train(0 --seeds 4,5 --generations 3 ${big} --jobs 2 --threads 2 --log threads.csv)
string(REGEX MATCH "^4 [^\n]*\n4 [^\n]*\n4 [^\n]*\n" seed_four "${out}")
string(PREPEND one_thread "4 ")
string(REPLACE "\n" "\n4 " one_thread "${one_thread}")
string(REGEX REPLACE "4 $" "" one_thread "${one_thread}")
if(NOT seed_four STREQUAL one_thread)
  fail("seed 4 of a threaded sweep printed\n${out}\nits single run\n${one_thread}")
endif()
file(READ ${WORK}/threads.manifest.json manifest)
if(NOT manifest MATCHES "\"jobs\": *2" OR NOT manifest MATCHES "\"threads\": *2")
  fail("the manifest does not record --jobs 2 and --threads 2:\n${manifest}")
endif()

report_cases()
