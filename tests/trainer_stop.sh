#!/usr/bin/env bash
# Ctrl-C and SIGTERM end a sweep with whole lines and whole rows: the trainer
# is stopped once its log shows that it is running, and must end with 130 or
# 143 leaving only complete lines and rows, the same generations in both, and
# a manifest that says so.
#
#   trainer_stop.sh TRAINER WORK_DIR
set -euo pipefail
train=$1
work=$2
rm -rf "$work"
mkdir -p "$work"

# Polls until the command succeeds; fails after $1 seconds.
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}
has_rows() { [ "$(wc -l <"$1")" -ge $2 ]; }
ended() { ! kill -0 "$1" 2>/dev/null; }

for signal in INT TERM; do
  out=$work/$signal.txt
  log=$work/$signal.csv
  "$train" --seeds 1-1000 --generations 1000 --jobs 2 --log "$log" >"$out" &
  pid=$!
  if ! wait_for 300 has_rows "$log" 2; then
    kill -KILL $pid
    echo "the sweep wrote no rows" >&2
    exit 1
  fi
  kill -$signal $pid
  if ! wait_for 60 ended $pid; then
    kill -KILL $pid
    echo "SIG$signal did not end the sweep" >&2
    exit 1
  fi
  status=0
  wait $pid || status=$?
  expected=$((128 + $(kill -l $signal)))
  [ $status -eq $expected ] || { echo "SIG$signal: exit status $status, expected $expected" >&2; exit 1; }

  # Whole lines and rows only, and one row for every line, in the same order.
  [ -z "$(tail -c 1 "$out")" ] && [ -z "$(tail -c 1 "$log")" ] || { echo "SIG$signal left a cut line" >&2; exit 1; }
  if grep -Evq '^[0-9]+ [0-9]+ [^ ]+ [^ ]+$' "$out"; then
    echo "SIG$signal: a malformed line:" >&2
    grep -Ev '^[0-9]+ [0-9]+ [^ ]+ [^ ]+$' "$out" >&2
    exit 1
  fi
  if tail -n +2 "$log" | awk -F, 'NF != 15 { bad = 1 } END { exit !bad }'; then
    echo "SIG$signal: a row without its 15 fields" >&2
    exit 1
  fi
  if ! diff <(cut -d' ' -f1,2 "$out") <(tail -n +2 "$log" | cut -d, -f1,2 | tr , ' ') >&2; then
    echo "SIG$signal: the lines and the rows name other generations" >&2
    exit 1
  fi
  # The manifest beside the log says how the sweep ended.
  grep -q "\"how\": \"stopped by signal $((status - 128))\"" "${log%.csv}.manifest.json" ||
    { echo "SIG$signal: the manifest does not say how the sweep ended:" >&2; cat "${log%.csv}.manifest.json" >&2; exit 1; }
  echo "SIG$signal: exit status $status after $(wc -l <"$out") whole lines"
done
