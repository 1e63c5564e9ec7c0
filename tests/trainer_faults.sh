#!/usr/bin/env bash
# What surrounds a run must lose none of it and do nothing it should not: a
# table of cases, each a fault once seen, run as a user would meet it and
# checked to behave. Every case runs even after one fails; the failures are
# listed at the end.
#   signals         SIGTERM, SIGINT, SIGHUP with --save-run: the run saved where
#                   it stopped, resumed exactly, exit 143, 130, 129
#   sweep-signal    SIGTERM to a sweep with --save-run DIR/: the run being
#                   written saved where its lines end, no run ahead saved
#   checkpoint      --checkpoint-every N: after a kill -9 the file is a whole run
#                   that goes on exactly
#   full-output     standard output on a full device: a message, exit 1
#   failed-output   standard output that fails, with --save-run: the saved run
#                   resumes at the first line not written
#   failed-log      the log, or standard output, on a full disk: rows as many
#                   as lines, the saved run resumed at the next line and row
#   stalled-log     a log fifo whose reader stalls: the run waits rather than
#                   filling memory; SIGTERM then ends it with 143, whole lines
#                   and rows, the saved run where they end
#   unwritable-save a --save-run place that cannot be written: refused before
#                   the first step, exit 1, nothing left behind
#   memory          worlds that do not fit: the rules' 2 GiB, a sweep's --jobs
#                   against the machine, allocations and threads that fail
#                   under ulimit -v: a message and exit 1, never an abort
#   large-runs      valid rules whose run files pass 64 MiB: saved and resumed
#   closed-pipe     standard output's reader gone: quiet, exit 141, with files
#                   saved after the run too
#   log-fifo        a log fifo with no reader refused at once; one whose reader
#                   leaves: a message, exit 1
#   same-files      an output on an input or another output: usage error, the
#                   input untouched (by spelling, hard link, symbolic link)
#   escaped-names   names from files and the command line printed escaped
#
#   trainer_faults.sh TRAINER WORK_DIR [CASE...]
set -uo pipefail
train=$1
work=$2
shift 2
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1

# A small world, so that generations take milliseconds even under the
# sanitizers; a run's exactness does not depend on its size.
small=(--set population.size=6 --set world.pellets=12 --set network.hidden=[8])

failures=()
problem() { echo "  $*" >&2; return 1; }

# Polls until the command succeeds; fails after $1 seconds.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}
has_lines() { [ -f "$1" ] && [ "$(wc -l <"$1")" -ge "$2" ]; }
ended() { ! kill -0 "$1" 2>/dev/null; }
# Stops a process the case started, if it still runs.
reap() { kill -KILL "$1" 2>/dev/null; wait "$1" 2>/dev/null; }

# Runs the trainer; status in $status, its standard error in err.
run() {
  status=0
  "$train" "$@" 2>err || status=$?
}

case_signals() {
  local signal number pid lines
  for signal in TERM INT HUP; do
    number=$(kill -l $signal)
    rm -f run.json lines.txt
    "$train" --seed 6 "${small[@]}" --generations 1000000 --save-run run.json --quiet >lines.txt 2>err &
    pid=$!
    wait_for 120 has_lines lines.txt 3 || { reap $pid; problem "SIG$signal: no lines"; return 1; }
    kill -$signal $pid
    wait_for 60 ended $pid || { reap $pid; problem "SIG$signal did not end the run"; return 1; }
    status=0
    wait $pid || status=$?
    [ $status -eq $((128 + number)) ] || { problem "SIG$signal: exit status $status, expected $((128 + number))"; return 1; }
    [ -s run.json ] || { problem "SIG$signal: nothing saved in run.json: $(cat err)"; return 1; }
    # Resumed for three more generations, the lines go on as one unbroken run's.
    lines=$(wc -l <lines.txt)
    "$train" --resume run.json --generations 3 >>lines.txt || { problem "SIG$signal: the saved run does not resume"; return 1; }
    "$train" --seed 6 "${small[@]}" --generations $((lines + 3)) >whole.txt
    cmp -s lines.txt whole.txt || { problem "SIG$signal: stopped and resumed differs from a whole run"; return 1; }
  done
}

# A sweep that keeps its runs, stopped: the run being written is saved where
# its lines end, and no run whose lines were not written is saved at all.
case_sweep_signal() {
  local pid lines
  "$train" --seeds 6-8 "${small[@]}" --generations 1000000 --jobs 2 --save-run kept/ --quiet >lines.txt 2>err &
  pid=$!
  wait_for 120 has_lines lines.txt 20 || { reap $pid; problem "no lines"; return 1; }
  kill -TERM $pid
  wait_for 60 ended $pid || { reap $pid; problem "SIGTERM did not end the sweep"; return 1; }
  status=0
  wait $pid || status=$?
  [ $status -eq 143 ] || { problem "exit status $status, expected 143: $(cat err)"; return 1; }
  [ "$(ls kept)" = seed-6.json ] || { problem "kept $(ls kept)"; return 1; }
  lines=$(wc -l <lines.txt)
  cut -d' ' -f2- lines.txt >joined.txt
  "$train" --resume kept/seed-6.json --generations 3 >>joined.txt || { problem "seed-6.json does not resume"; return 1; }
  "$train" --seed 6 "${small[@]}" --generations $((lines + 3)) >whole.txt
  cmp -s joined.txt whole.txt || { problem "the kept run goes on otherwise than its lines"; return 1; }
}

case_checkpoint() {
  local pid generation
  run --seed 6 --checkpoint-every 2
  [ $status -eq 2 ] || { problem "--checkpoint-every without --save-run: exit $status, expected 2"; return 1; }
  "$train" --seed 6 "${small[@]}" --generations 1000000 --save-run kept.json --checkpoint-every 5 --quiet \
    >lines.txt 2>err &
  pid=$!
  wait_for 120 has_lines lines.txt 12 || { reap $pid; problem "no lines"; return 1; }
  kill -KILL $pid
  wait $pid 2>/dev/null
  [ -s kept.json ] || { problem "kill -9 after 12 generations left no checkpoint"; return 1; }
  # The checkpoint is a whole run at a multiple of 5 generations, and goes on
  # as the run did.
  "$train" --resume kept.json --generations 2 >resumed.txt 2>err || { problem "the checkpoint does not resume: $(cat err)"; return 1; }
  generation=$(head -n 1 resumed.txt | cut -d' ' -f1)
  [ $(((generation - 1) % 5)) -eq 0 ] && [ "$generation" -gt 5 ] ||
    { problem "the checkpoint resumes at generation $generation"; return 1; }
  "$train" --seed 6 "${small[@]}" --generations $((generation + 1)) | tail -n 2 >whole.txt
  cmp -s resumed.txt whole.txt || { problem "the checkpoint goes on otherwise than the run"; return 1; }
}

case_full_output() {
  local args
  for args in "--seeds 1-2" "--seed 1" "--seeds 1-9 --print-slices 3" "--help" "--print-experiment"; do
    # shellcheck disable=SC2086  # the arguments are the table's words
    run $args "${small[@]}" --generations 2 >/dev/full
    [ $status -eq 1 ] && grep -q "cannot write standard output: No space left on device" err ||
      { problem "$args >/dev/full: exit $status: $(cat err)"; return 1; }
  done
}

# The output's whole lines, and the lines of the saved run resumed for three
# generations, are the start of the run that never stopped: no line lost,
# none run twice. $1: the output, $2: whole lines of it that count.
resumes_after() {
  local kept=$2
  head -n "$kept" "$1" >joined.txt
  "$train" --resume run.json --generations 3 >>joined.txt 2>resume-err ||
    { problem "the saved run does not resume: $(cat resume-err)"; return 1; }
  "$train" --seed 6 "${small[@]}" --generations $((kept + 3)) >whole.txt
  cmp -s joined.txt whole.txt ||
    { problem "the saved run resumes at $(head -n $((kept + 1)) joined.txt | tail -n 1 | cut -d' ' -f1), after $kept lines written"; return 1; }
}

case_failed_output() {
  # Nothing can be written: the saved run is the run before its first line.
  rm -f run.json
  run --seed 6 "${small[@]}" --generations 1000000 --save-run run.json >/dev/full
  [ $status -eq 1 ] && grep -q "cannot write standard output: No space left on device" err ||
    { problem "--save-run >/dev/full: exit $status: $(cat err)"; return 1; }
  resumes_after /dev/null 0 || return 1
}

# The log, or standard output, filling its disk (a file size limit stands
# in for the disk, its signal ignored as a full disk sends none): the run
# ends with the message, the log's rows whole and as many as the lines, and
# the saved run goes on with the line and the row after the last written.
# Once the row failed after its line was out, and the resumed run printed
# that line again.
case_failed_log() {
  local first lines rows
  for first in log lines; do
    rm -f out.txt log.csv run.json resumed.csv
    # Standard output fills first when it starts near the limit, as 600
    # lines of filler.
    : >out.txt
    [ $first = log ] || for _ in $(seq 600); do printf '%099d\n' 0; done >out.txt
    status=0
    (trap '' XFSZ && ulimit -f 64 &&
      exec "$train" --seed 6 "${small[@]}" --generations 1000000 --save-run run.json --log log.csv >>out.txt 2>err) ||
      status=$?
    local expected="cannot write the log log.csv: File too large"
    [ $first = log ] || expected="cannot write standard output: File too large"
    [ $status -eq 1 ] && grep -qF "$expected" err ||
      { problem "$first full: exit $status: $(cat err)"; return 1; }
    [ $first = log ] || sed -i 1,600d out.txt
    [ -z "$(tail -c 1 log.csv)" ] || { problem "$first full: the log ends in a cut row"; return 1; }
    rows=$(($(wc -l <log.csv) - 1))
    lines=$(wc -l <out.txt)
    [ "$rows" -eq "$lines" ] && [ "$rows" -gt 100 ] ||
      { problem "$first full: $lines lines but $rows rows"; return 1; }
    resumes_after out.txt "$lines" || { problem "$first full: the lines"; return 1; }
    # The rows too: the resumed run's first row is the one after the last written.
    "$train" --resume run.json --generations 3 --log resumed.csv >/dev/null &&
      "$train" --seed 6 "${small[@]}" --generations $((rows + 3)) --log whole.csv >/dev/null ||
      { problem "$first full: the runs of the rows failed"; return 1; }
    cmp -s <(tail -n +2 log.csv; tail -n +2 resumed.csv) <(tail -n +2 whole.csv) ||
      { problem "$first full: the resumed rows start at $(sed -n 2p resumed.csv | cut -d, -f2), after $rows rows written"; return 1; }
  done
}

# A log whose reader stops reading: the run waits for it rather than running
# ahead into memory, and a signal while it waits ends the run as a signal
# does, the lines and rows whole and the saved run where they end.
case_stalled_log() {
  local pid rows lines
  mkfifo stalled.fifo
  exec 7<>stalled.fifo
  "$train" --seed 6 "${small[@]}" --generations 1000000 --save-run run.json --log stalled.fifo --quiet \
    >out.txt 2>err &
  pid=$!
  # The fifo's buffer is full (its pages hold whole rows): the trainer waits on it.
  pipe_full() { python3 -c 'import fcntl, sys, termios, array
a = array.array("i", [0]); fcntl.ioctl(7, termios.FIONREAD, a); sys.exit(a[0] < 65536 - 8192)'; }
  wait_for 120 pipe_full || { reap $pid; exec 7>&-; problem "the log's fifo never filled"; return 1; }
  # And every thread of it sleeps, in three looks running: nothing runs ahead.
  local still=0
  asleep() {
    if grep -qv '^[0-9]* ([^)]*) S ' /proc/$pid/task/*/stat 2>/dev/null; then still=0; else still=$((still + 1)); fi
    [ $still -ge 3 ]
  }
  wait_for 60 asleep || { reap $pid; exec 7>&-; problem "the run goes on while its log is stalled"; return 1; }
  kill -TERM $pid
  wait_for 60 ended $pid || { reap $pid; exec 7>&-; problem "SIGTERM did not end a run waiting on its log"; return 1; }
  status=0
  wait $pid || status=$?
  dd iflag=nonblock bs=65536 <&7 >log.csv 2>/dev/null
  exec 7>&-
  [ $status -eq 143 ] && grep -q "stopped by signal 15" err ||
    { problem "SIGTERM while the log waits: exit $status: $(cat err)"; return 1; }
  [ -z "$(tail -c 1 log.csv)" ] && [ -z "$(tail -c 1 out.txt)" ] || { problem "a cut line or row"; return 1; }
  rows=$(($(wc -l <log.csv) - 1))
  lines=$(wc -l <out.txt)
  # A generation is written row first, then line: one whose row could not go
  # out has no line either.
  [ "$lines" -eq "$rows" ] || { problem "$lines lines but $rows rows"; return 1; }
  resumes_after out.txt "$rows"
}

# A --save-run place that cannot be written is refused before the first
# step, and the trial leaves nothing behind.
case_unwritable_save() {
  local row path expected before
  mkdir folder locked
  : >err
  : >out.txt
  chmod 555 locked
  local rows=(
    "missing/run.json|cannot save the run missing/run.json: cannot write: no such folder"
    "folder|cannot save the run folder: cannot write: a directory"
    "/proc/run.json|cannot save the run /proc/run.json: cannot write: "
  )
  # Root writes into any folder its modes close.
  [ "$(id -u)" -eq 0 ] || rows+=("locked/run.json|cannot save the run locked/run.json: cannot write: Permission denied")
  for row in "${rows[@]}"; do
    path=${row%%|*}
    expected=${row#*|}
    before=$(ls -A . folder locked)
    run --seed 1 "${small[@]}" --generations 1 --save-run "$path" >out.txt
    [ $status -eq 1 ] && grep -qF -- "$expected" err && [ ! -s out.txt ] ||
      { problem "--save-run $path: exit $status, $(wc -l <out.txt) lines: $(cat err)"; return 1; }
    [ "$(ls -A . folder locked)" = "$before" ] || { problem "--save-run $path left $(ls -A . folder locked)"; return 1; }
  done
}

# A world must fit in memory: the rules say what one needs, a sweep at its
# --jobs is refused when its worlds do not fit in the machine, and an
# allocation or a thread that fails ends the trainer with a message and
# exit 1, never an abort. The world just fits the rules' 2 GiB; the limits
# on address space (ulimit -v, in KiB) are far below what it takes.
case_memory() {
  local row limit args expected
  local large=(--set population.size=74 --set network.hidden=[256,256,256,256] --set time.generation_seconds=0.05)
  for row in \
    "400000|--seed 1 ${large[*]}|zelvane-train: not enough memory" \
    "400000|--seeds 1-2 --jobs 1 ${large[*]}|zelvane-train: not enough memory" \
    "200000|--seeds 1-64 --jobs 64 ${small[*]}|zelvane-train: cannot start the sweep's 64 threads: Resource temporarily unavailable" \
    "unlimited|--seeds 1-4096 --jobs 4096 ${large[*]}|but this machine has"; do
    IFS='|' read -r limit args expected <<<"$row"
    # A sanitizer's shadow memory does not fit under such a limit at all.
    if [ "$limit" != unlimited ] && ! (ulimit -v "$limit" && exec "$train" --version >/dev/null 2>&1); then
      echo "  (this build does not start under ulimit -v $limit: row skipped)"
      continue
    fi
    status=0
    # shellcheck disable=SC2086  # the arguments are the table's words
    (ulimit -v "$limit" && exec "$train" $args --generations 1 >/dev/null 2>err) || status=$?
    [ $status -eq 1 ] && grep -qF -- "$expected" err && [ "$(wc -l <err)" -eq 1 ] ||
      { problem "ulimit -v $limit, $args: exit $status: $(cat err)"; return 1; }
  done
  # Saving a large run takes memory of its own (its text, the check that
  # it reads back): wherever on the way an allocation fails, the trainer
  # says so and exits 1. Once this aborted, as the json library frees a tree
  # with an allocation of its own. The limits reach from where the run
  # cannot start to where it saves.
  local save=(--seed 1 --threads 1 --set population.size=20 --set network.hidden=[256,256,256,256]
    --set time.generation_seconds=0.05 --generations 1 --save-run saved.json)
  local unsaved=0
  for limit in 300000 360000 420000 480000 560000 640000; do
    if ! (ulimit -v "$limit" && exec "$train" --version >/dev/null 2>&1); then
      echo "  (this build does not start under ulimit -v $limit: row skipped)"
      continue
    fi
    status=0
    (ulimit -v "$limit" && exec "$train" "${save[@]}" >/dev/null 2>err) || status=$?
    [ $status -eq 0 ] || { [ $status -eq 1 ] && grep -q "not enough memory" err; } ||
      { problem "ulimit -v $limit, --save-run: exit $status: $(cat err)"; return 1; }
    ! grep -q "cannot save the run saved.json" err || unsaved=$((unsaved + 1))
  done
  # Unless every row was skipped, some limit let the run start but not save.
  if (ulimit -v 300000 && exec "$train" --version >/dev/null 2>&1) && [ $unsaved -eq 0 ]; then
    problem "no limit made the save fail: the rows test nothing"
    return 1
  fi
  run --seed 1 --set population.size=75 --set network.hidden=[256,256,256,256]
  [ $status -eq 2 ] && grep -q "more than the 2147483648 (2 GiB) a world may take" err ||
    { problem "a world over 2 GiB: exit $status: $(cat err)"; return 1; }
}

# Valid rules whose run files are large (past the 64 MiB once fixed) save,
# resume and go on as the run that never stopped.
case_large_runs() {
  local row rules
  for row in "--set population.size=4000 --set time.generation_seconds=0.01"; do
    read -r -a rules <<<"$row"
    run --seed 2 "${rules[@]}" --generations 1 --save-run large.json >first.txt
    [ $status -eq 0 ] && [ "$(stat -c %s large.json)" -gt $((64 << 20)) ] ||
      { problem "$row: exit $status, $(stat -c %s large.json 2>/dev/null) bytes: $(cat err)"; return 1; }
    run --resume large.json --generations 1 >>first.txt
    [ $status -eq 0 ] || { problem "$row: the saved run does not resume: $(cat err)"; return 1; }
    "$train" --seed 2 "${rules[@]}" --generations 2 >whole.txt
    cmp -s first.txt whole.txt || { problem "$row: saved and resumed differs from the whole run"; return 1; }
  done
}

case_closed_pipe() {
  local statuses args
  # With files written after the run too: their writing must not turn the
  # quiet end into a message.
  for args in "" "--save-run saved.json" "--save-run saved.json --export weights.json" "--log run.csv"; do
    # shellcheck disable=SC2086  # the arguments are the table's words
    "$train" --seed 1 "${small[@]}" --generations 1000000 $args 2>err | head -n 1 >/dev/null
    statuses=("${PIPESTATUS[@]}")
    [ "${statuses[0]}" -eq 141 ] || { problem "$args: exit status ${statuses[0]}, expected 141: $(cat err)"; return 1; }
    [ ! -s err ] || { problem "$args: said: $(cat err)"; return 1; }
  done
  [ -s saved.json ] || { problem "the run was not saved"; return 1; }
}

case_log_fifo() {
  mkfifo nobody.fifo leaves.fifo
  # timeout: the fault was a wait for ever.
  status=0
  timeout 60 "$train" --seed 1 "${small[@]}" --generations 2 --log nobody.fifo >/dev/null 2>err || status=$?
  [ $status -eq 1 ] && grep -q "cannot write the log nobody.fifo: a fifo with no reader" err ||
    { problem "a fifo with no reader: exit $status: $(cat err)"; return 1; }
  # A reader that takes a byte and leaves (it opens the fifo for reading and
  # writing, so that it is there before the trainer opens it).
  (exec 3<>leaves.fifo; : >reader-ready; head -c 1 <&3 >/dev/null) &
  wait_for 30 test -e reader-ready || { problem "the reader did not start"; return 1; }
  status=0
  timeout 120 "$train" --seed 1 "${small[@]}" --generations 1000000 --log leaves.fifo >/dev/null 2>err || status=$?
  [ $status -eq 1 ] && grep -q "cannot write the log leaves.fifo: Broken pipe" err ||
    { problem "a fifo whose reader left: exit $status: $(cat err)"; return 1; }
}

case_same_files() {
  local row expected args
  "$train" --seed 3 "${small[@]}" --generations 2 --save-run run.json --export weights.json >/dev/null
  printf '[population]\nsize = 6\n' >rules.toml
  ln run.json hard.json
  ln -s run.json link.json
  mkdir sub
  cp run.json kept.json
  # The fault, the arguments, and the words expected in the message.
  for row in \
    "--resume run.json --log run.json|--log run.json names the same file as --resume run.json" \
    "--resume run.json --log ./sub/../run.json|--log ./sub/../run.json names the same file as --resume" \
    "--resume run.json --export hard.json|--export hard.json names the same file as --resume" \
    "--resume run.json --log link.json|--log link.json names the same file as --resume" \
    "--seed 1 --import weights.json --log weights.json|--log weights.json names the same file as --import" \
    "--seed 1 --experiment rules.toml --save-run rules.toml|--save-run rules.toml names the same file as --experiment" \
    "--seed 1 --export out.json --save-run out.json|--save-run out.json names the same file as --export" \
    "--seed 1 --log x.csv --export x.manifest.json|--export x.manifest.json names the same file as the log's manifest" \
    "--seed 1 --log stdout.txt|--log stdout.txt is where standard output goes"; do
    args=${row%%|*}
    expected=${row#*|}
    # shellcheck disable=SC2086
    run $args --generations 1 >stdout.txt
    [ $status -eq 2 ] && grep -qF -- "$expected" err ||
      { problem "$args: exit $status: $(cat err)"; return 1; }
    cmp -s run.json kept.json || { problem "$args changed run.json"; return 1; }
  done
  # The one allowed: a run saved over the run it continues.
  run --resume run.json --generations 1 --save-run run.json >/dev/null
  [ $status -eq 0 ] && ! cmp -s run.json kept.json || { problem "--resume and --save-run on one file: exit $status: $(cat err)"; return 1; }
}

# Runs the trainer with the arguments after $1, which its message must
# show as $1, with no escape character and on at most two lines.
shows_escaped() {
  local expected=$1
  shift
  run "$@" --generations 1 >/dev/null
  grep -qF -- "$expected" err && ! grep -q $'\x1b' err && [ "$(wc -l <err)" -le 2 ] ||
    problem "${*@Q}: said $(od -c err | head -n 5)"
}

case_escaped_names() {
  # A field, a rule, a file name, a setting and an argument holding an
  # escape sequence and a newline.
  "$train" --seed 1 "${small[@]}" --generations 1 --save-run run.json >/dev/null
  sed '1s/^{/{"\\u001b[31mred\\nline": 1, /' run.json >field.json
  printf '"\\u001b[31mred\\nline" = 1\n' >key.toml
  local bad=0
  shows_escaped '\x1b[31mred\nline' --resume field.json || bad=1
  shows_escaped 'key.toml: "\u001B[31mred\u000Aline" is not a rule' --seed 1 --experiment key.toml || bad=1
  shows_escaped 'no\x1b[2Jsuch\nfile.json' --seed 1 --import $'no\e[2Jsuch\nfile.json' || bad=1
  shows_escaped 'a\u001B[2J.b is not a rule' --seed 1 --set $'a\e[2J.b=1' || bad=1
  shows_escaped '--seed\x1b[2J' $'--seed\e[2J' || bad=1
  return $bad
}

all=(signals sweep-signal checkpoint full-output failed-output failed-log stalled-log unwritable-save memory large-runs closed-pipe log-fifo same-files escaped-names)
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
