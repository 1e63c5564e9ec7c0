#!/usr/bin/env bash
# zelvane-train against the straightforward implementation of the same world
# (zelvane-straightforward), timed from outside: wall time of each, and the
# trainer's time as a share of the yardstick's. Both must print the same
# history.
#
#   bench/trainer_ratio.sh [--build DIR] [--seed N] [--generations N] [--repeats N]
#
# Defaults: build/, seed 3, 8 generations, 15 repeats. The runs alternate
# (trainer, yardstick, trainer, ...) so that a change in the machine's load
# falls on both; the medians are compared, and the middle of the ratios of
# neighbouring pairs is shown beside them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
seed=3
generations=8
repeats=15
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift ;;
    --seed) seed=$2; shift ;;
    --generations) generations=$2; shift ;;
    --repeats) repeats=$2; shift ;;
    *) echo "usage: $0 [--build DIR] [--seed N] [--generations N] [--repeats N]" >&2; exit 2 ;;
  esac
  shift
done
train=$build/zelvane-train
yardstick=$build/bench/zelvane-straightforward

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Runs "$@" with its output to $tmp/out; prints the wall time in seconds.
# The clock is bash's own (EPOCHREALTIME), read without starting a process,
# so only the program's start, run and end fall between the two readings.
timed() {
  local start end
  start=$EPOCHREALTIME
  "$@" >"$tmp/out" 2>/dev/null
  end=$EPOCHREALTIME
  awk -v s="${start/,/.}" -v e="${end/,/.}" 'BEGIN { printf "%.4f\n", e - s }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

"$train" --seed "$seed" --generations "$generations" >"$tmp/train.txt"
"$yardstick" --seed "$seed" --generations "$generations" >"$tmp/yardstick.txt" 2>/dev/null
if ! cmp -s "$tmp/train.txt" "$tmp/yardstick.txt"; then
  echo "the trainer and the yardstick print different histories for seed $seed" >&2
  exit 1
fi

: >"$tmp/train" ; : >"$tmp/yardstick" ; : >"$tmp/ratios"
for ((i = 0; i < repeats; ++i)); do
  t=$(timed "$train" --seed "$seed" --generations "$generations")
  y=$(timed "$yardstick" --seed "$seed" --generations "$generations")
  echo "$t" >>"$tmp/train"
  echo "$y" >>"$tmp/yardstick"
  awk -v t="$t" -v y="$y" 'BEGIN { printf "%.5f\n", t / y }' >>"$tmp/ratios"
done

t=$(median <"$tmp/train")
y=$(median <"$tmp/yardstick")
r=$(median <"$tmp/ratios")
echo "seed $seed, $generations generations, medians of $repeats alternating runs:"
echo "  zelvane-train            $t s"
echo "  zelvane-straightforward  $y s"
awk -v t="$t" -v y="$y" -v r="$r" 'BEGIN { printf "  share: %.4f of the yardstick (median of the pairs: %.4f)\n", t / y, r }'
