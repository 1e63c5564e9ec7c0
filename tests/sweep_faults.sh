#!/usr/bin/env bash
# scripts/sweep --slurm and --merge against what a sweep folder and its names
# may hold: a table of cases, each a fault once seen, checked to behave. The
# array runs under a stand-in for sbatch that runs its tasks here, one after
# another (the Slurm test runs a real cluster). Every case runs even after
# one fails; the failures are listed at the end.
#   no-options      --slurm with no trainer options: its parts merge into what
#                   the sweep writes here
#   names           a newline in --out or --train is refused before anything
#                   runs; quotes, spaces and '%' in --out work
#   task-count      sweep.tasks is data: anything but a plain count is refused,
#                   never evaluated
#   parts           a part cut short (a line, half a line), emptied, from another
#                   sweep or model, or swapped is refused, naming it, leaving
#                   nothing behind
#   moved           a sweep folder moved whole still merges
#   manifests       a sweep over rules (--vary) merges as it runs here, with a
#                   manifest for the whole; a part whose manifest is missing,
#                   of another sweep, of another slice or of a run that did not
#                   end complete is refused, leaving nothing behind
#   print-slices    --print-slices is not a trainer option of a sweep
#   planted         links at the names the merge once wrote through lead
#                   nowhere: the merge writes only files of its own; a
#                   folder, link or fifo where a merged file goes is refused
#   dash-names      folders named like options (-x) are folders to every
#                   command; a --jobs the user gave (either spelling) stays
#                   under Slurm; a bad trainer option leaves no folder behind
#
#   sweep_faults.sh SWEEP_SCRIPT TRAINER WORK_DIR [CASE...]
set -uo pipefail
sweep=$1
train=$2
work=$3
shift 3
rm -rf "$work"
mkdir -p "$work/bin"
cd "$work" || exit 1

# The stand-in for sbatch: runs task 0, 1, ... of the script's array in turn,
# each with its messages in the --output file, if one is given.
cat >bin/sbatch <<'EOF'
#!/usr/bin/env bash
set -u
output=/dev/null
for arg in "$@"; do
  case $arg in --output=*) output=${arg#--output=} ;; esac
done
script=${*: -1}
last=$(sed -n 's/^#SBATCH --array=0-\([0-9]*\)$/\1/p' "$script")
for ((k = 0; k <= last; k++)); do
  file=${output//%a/$k}
  SLURM_ARRAY_TASK_ID=$k bash "$script" >"${file//%%/%}" 2>&1
done
echo "Submitted batch job 1"
EOF
chmod +x bin/sbatch
export PATH=$work/bin:$PATH

# The trainer in a small world, so that generations take milliseconds even
# under the sanitizers, while the sweep itself is given no option for it.
cat >bin/small-train <<EOF
#!/usr/bin/env bash
exec ${train@Q} "\$@" --set population.size=6 --set world.pellets=12 --set network.hidden=[8]
EOF
chmod +x bin/small-train
train=$work/bin/small-train
failures=()
problem() { echo "  $*" >&2; return 1; }

# Runs the sweep script; status in $status, its standard error in err.
run() {
  status=0
  "$sweep" "$@" >out 2>err || status=$?
}

# A sweep of seeds 1-6 in 3 tasks into $1, with the options after it.
slurm_sweep() {
  local dir=$1
  shift
  run --slurm --tasks 3 --train "$train" --out "$dir" --seeds 1-6 "$@" ||
    problem "--slurm into ${dir@Q}: exit $status: $(cat err)"
}

# The same sweep run here, for comparison.
local_sweep() {
  "$sweep" --train "$train" --out local --seeds 1-6 "$@" 2>/dev/null ||
    problem "the local sweep failed"
}

# Merges $1 and compares it with the local sweep.
merges_as_local() {
  run --merge "$1"
  [ $status -eq 0 ] || { problem "--merge ${1@Q}: exit $status: $(cat err)"; return 1; }
  cmp -s "$1/output.txt" local/output.txt && cmp -s "$1/log.csv" local/log.csv ||
    problem "--merge ${1@Q} differs from the local sweep"
}

# Does each fault ("COMMAND|MESSAGE", F naming the folder) to a fresh copy
# of the sweep folder $1, and expects --merge to refuse it with MESSAGE,
# leaving no output, no manifest and no .part file behind.
refuses_faults() {
  local source=$1 row fault expected
  shift
  for row in "$@"; do
    fault=${row%%|*}
    expected=${row#*|}
    rm -rf F
    cp -a "$source" F
    bash -c "${fault}" || { problem "could not do: $fault"; return 1; }
    run --merge F
    [ $status -eq 1 ] && grep -qF -- "$expected" err || { problem "$fault: exit $status: $(cat err)"; return 1; }
    [ ! -e F/output.txt ] && [ ! -e F/log.csv ] && [ ! -e F/log.manifest.json ] && [ -z "$(find F -name '*.part')" ] ||
      { problem "$fault: left files behind: $(ls F)"; return 1; }
  done
}

case_no_options() {
  # No trainer options at all (two seeds of ten generations), then options
  # with a space in a value.
  "$sweep" --train "$train" --out local --seeds 1-2 2>/dev/null || { problem "the local sweep failed"; return 1; }
  run --slurm --train "$train" --out plain --seeds 1-2
  [ $status -eq 0 ] || { problem "--slurm with no trainer options: exit $status: $(cat err)"; return 1; }
  merges_as_local plain || return 1
  rm -rf local
  printf '[population]\nsize = 6\n' >'rules of mine.toml'
  local_sweep --experiment 'rules of mine.toml' --generations 2 || return 1
  slurm_sweep spaced --experiment 'rules of mine.toml' --generations 2 && merges_as_local spaced
}

case_names() {
  local name
  for name in $'bad\ntouch pwned #' $'tab\tbed'; do
    run --slurm --train "$train" --out "$name" --seeds 1-2
    [ $status -eq 2 ] && grep -q "control character" err || { problem "--out ${name@Q}: exit $status: $(cat err)"; return 1; }
    [ ! -e pwned ] && [ ! -e "$name" ] || { problem "--out ${name@Q} ran or wrote something"; return 1; }
  done
  run --slurm --train "$train" --out 'back\slash' --seeds 1-2
  [ $status -eq 2 ] && grep -q "backslash" err || { problem "--out with a backslash: exit $status: $(cat err)"; return 1; }
  ln -s "$train" $'train\nx'
  run --slurm --train $'train\nx' --out t --seeds 1-2
  [ $status -eq 2 ] || { problem "--train with a newline: exit $status: $(cat err)"; return 1; }
  # Names with quotes, spaces, '$' and '%' go through whole.
  local_sweep --generations 1 || return 1
  name=$'it\'s "100%" $HOME `x`'
  slurm_sweep "$name" --generations 1 && merges_as_local "$name" || return 1
  [ -s "$name/parts/slurm-0.txt" ] || [ -e "$name/parts/slurm-0.txt" ] ||
    { problem "the task's messages are not in parts/slurm-0.txt"; return 1; }
}

case_task_count() {
  local count
  local_sweep --generations 1 || return 1
  slurm_sweep counted --generations 1 || return 1
  for count in 'missing[$(touch pwned)]' '2+1' '03' '' '3 3' $'3\n3' '1001' ' 3'; do
    printf '%s\n' "$count" >counted/sweep.tasks
    run --merge counted
    [ $status -eq 1 ] && grep -q "sweep.tasks does not hold a task count" err ||
      { problem "sweep.tasks ${count@Q}: exit $status: $(cat err)"; return 1; }
    [ ! -e pwned ] || { problem "sweep.tasks ${count@Q} ran a command"; return 1; }
  done
  echo 3 >counted/sweep.tasks
  merges_as_local counted
}

case_parts() {
  slurm_sweep good --generations 2 && slurm_sweep other --generations 2 && slurm_sweep model --generations 2 --momentum ||
    return 1
  refuses_faults good \
    "sed -i '\$d' F/parts/task-1.txt|parts/task-1.txt: 3 lines, but its task wrote 4" \
    "truncate -s -5 F/parts/task-1.csv|parts/task-1.csv: 4 rows, but its task wrote 5" \
    "sed -i '1s/^1 1 /1 2 /' F/parts/task-0.txt|parts/task-0.txt: not what its task wrote" \
    ": >F/parts/task-2.txt|parts/task-2.txt: 0 lines, but its task wrote 4" \
    "cp other/parts/task-1.* F/parts/|parts/task-1: written by another sweep" \
    "cp model/parts/task-0.* F/parts/|parts/task-0: written by another sweep" \
    "for e in txt csv; do mv F/parts/task-0.\$e x; mv F/parts/task-1.\$e F/parts/task-0.\$e; mv x F/parts/task-1.\$e; done|parts/task-0.txt: not what its task wrote" \
    "for e in txt csv done check; do mv F/parts/task-0.\$e x; mv F/parts/task-1.\$e F/parts/task-0.\$e; mv x F/parts/task-1.\$e; done|parts/task-0: holds the part of another task" \
    "rm F/parts/task-1.check|parts/task-1: finished without its check file" \
    "sed -i 's/^rows .*/rows \$(reboot)/' F/parts/task-2.check|parts/task-2.check: a bad count" \
    "rm F/parts/task-2.done|tasks not finished: 2"
}

case_moved() {
  local_sweep --generations 2 || return 1
  slurm_sweep before --generations 2 || return 1
  mkdir elsewhere
  mv before "elsewhere/after move"
  merges_as_local "elsewhere/after move"
}

case_manifests() {
  local_sweep --generations 1 --vary energy.drain=20,30 || return 1
  slurm_sweep varied --generations 1 --vary energy.drain=20,30 || return 1
  [ "$(wc -l <varied/sweep.tasks)" = 1 ] && [ "$(cat varied/sweep.tasks)" = 3 ] ||
    { problem "12 runs in --tasks 3 made $(cat varied/sweep.tasks) tasks"; return 1; }
  cp -a varied pristine
  merges_as_local varied || return 1
  python3 -c 'import json, sys; m = json.load(open(sys.argv[1])); sys.exit(not (len(m["parts"]) == 3 and
    m["sweep"]["varied"][0]["values"] == ["20.0", "30.0"] and m["ended"]["update_steps"] > 0))' \
    varied/log.manifest.json || { problem "the whole sweep's manifest: $(cat varied/log.manifest.json)"; return 1; }
  refuses_faults pristine \
    "rm F/parts/task-1.manifest.json|parts/task-1.manifest.json: missing" \
    "sed -i 's/\"generations\": 1/\"generations\": 2/' F/parts/task-2.manifest.json|parts/task-2.manifest.json: belongs to another sweep" \
    "sed -i 's/\"index\": 1/\"index\": 2/' F/parts/task-1.manifest.json|parts/task-1.manifest.json: not slice 1 of 3" \
    "sed -i 's/\"how\": \"complete\"/\"how\": \"stopped by signal 15\"/' F/parts/task-0.manifest.json|parts/task-0.manifest.json: its run did not end complete"
}

case_print_slices() {
  run --train "$train" --out sliced --seeds 1-4 --print-slices 2
  [ $status -eq 2 ] && grep -q -- "--print-slices does not belong in a sweep" err ||
    { problem "--print-slices: exit $status: $(cat err)"; return 1; }
  [ ! -e sliced/output.txt ] || { problem "--print-slices wrote into sliced/output.txt"; return 1; }
}

case_planted() {
  local row fault expected name
  local_sweep --generations 1 || return 1
  slurm_sweep pristine --generations 1 || return 1
  # Links planted at the merge's old working names, aimed at a file
  # elsewhere: the merge goes on as if they were not there.
  echo "mine" >victim
  rm -rf F && cp -a pristine F
  for name in output.txt.part log.csv.part log.manifest.json.part; do ln -s ../victim "F/$name"; done
  merges_as_local F || return 1
  [ "$(cat victim)" = mine ] || { problem "a planted link was written through: $(head -c 200 victim)"; return 1; }
  # What stands where a merged file goes (the fault, the words expected).
  for row in "mkdir F/output.txt|output.txt is directory, not a regular file" \
      "ln -s ../victim F/log.csv|log.csv is symbolic link, not a regular file" \
      "mkfifo F/log.manifest.json|log.manifest.json is fifo, not a regular file"; do
    fault=${row%%|*}
    expected=${row#*|}
    rm -rf F && cp -a pristine F
    bash -c "$fault" || { problem "could not do: $fault"; return 1; }
    run --merge F
    [ $status -eq 1 ] && grep -qF -- "$expected" err && ! grep -q "merged" out ||
      { problem "$fault: exit $status: $(cat out err)"; return 1; }
    [ ! -f F/output.txt ] && [ -z "$(find F -name '*.part')" ] && [ "$(cat victim)" = mine ] ||
      { problem "$fault: wrote or left something: $(ls -A F)"; return 1; }
  done
}

case_dash_names() {
  local given
  # Folders whose names start with '-'.
  run --train "$train" --out -x --seeds 1-2 --generations 1
  [ $status -eq 0 ] && [ -s ./-x/output.txt ] || { problem "--out -x: exit $status: $(cat err)"; return 1; }
  slurm_sweep -good --generations 1 || return 1
  run --merge -good
  [ $status -eq 0 ] && [ "$(wc -l <./-good/output.txt)" = 6 ] || { problem "--merge -good: exit $status: $(cat err)"; return 1; }
  # Under Slurm a --jobs of the user's stays, in either spelling; without
  # one, the task takes the CPUs Slurm gave it.
  for given in "--jobs=1|--jobs=1" "--jobs 1|--jobs 1" "|--jobs 2"; do
    rm -rf jobs
    # shellcheck disable=SC2086  # the table's words
    SLURM_CPUS_PER_TASK=2 slurm_sweep jobs --generations 1 ${given%%|*} || return 1
    python3 -c 'import json, sys; c = " ".join(json.load(open(sys.argv[1]))["command"])
sys.exit(not (sys.argv[2] in c and c.count("--jobs") == 1))' jobs/parts/task-0.manifest.json "${given#*|}" ||
      { problem "${given%%|*}: the task ran $(cat jobs/parts/task-0.manifest.json | head -c 400)"; return 1; }
  done
  # A bad trainer option: refused before the folder is made.
  run --train "$train" --out typo --seeds 1-2 --generatons 1
  [ $status -eq 2 ] && grep -q -- "--generatons" err && [ ! -e typo ] ||
    { problem "--generatons: exit $status, left $(ls -d typo 2>&1): $(cat err)"; return 1; }
  run --slurm --train "$train" --out typo --seeds 1-2 --generatons 1
  [ $status -eq 2 ] && [ ! -e typo ] || { problem "--slurm --generatons: exit $status, left $(ls -d typo 2>&1)"; return 1; }
}

all=(no-options names task-count parts moved manifests print-slices planted dash-names)
for name in "${@:-${all[@]}}"; do
  mkdir -p "$work/$name" && cd "$work/$name" || exit 1
  if "case_${name//-/_}"; then
    echo "ok      $name"
  else
    echo "FAILED  $name"
    failures+=("$name")
  fi
  cd "$work" || exit 1
done
if [ ${#failures[@]} -gt 0 ]; then
  echo "failed: ${failures[*]}" >&2
  exit 1
fi
