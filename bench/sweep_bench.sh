#!/usr/bin/env bash
# The same sweep on one thread and on two: update steps per second of each
# and their ratio. The work is counted from the sweep's own log (the sum of
# its steps column), and both runs must print the same lines.
#
#   bench/sweep_bench.sh [--train PATH] [--seeds LIST] [--generations N] [--repeats N]
#
# Defaults: build/zelvane-train, seeds 1-32, 10 generations, 3 repeats; the
# runs alternate (1, 2, 1, 2, ...) so that a change in the machine's load
# falls on both, and the medians are compared. Enough seeds that the last one,
# running alone at the end of the sweep, is a small part of it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
train=$root/build/zelvane-train
seeds=1-32
generations=10
repeats=3
while [ $# -gt 0 ]; do
  case $1 in
    --train) train=$2; shift ;;
    --seeds) seeds=$2; shift ;;
    --generations) generations=$2; shift ;;
    --repeats) repeats=$2; shift ;;
    *) echo "usage: $0 [--train PATH] [--seeds LIST] [--generations N] [--repeats N]" >&2; exit 2 ;;
  esac
  shift
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Runs the sweep with $1 threads; prints its wall time and its CPU time
# (user and system) in seconds.
timed_sweep() {
  local jobs=$1 TIMEFORMAT='%R %U %S'
  { time "$train" --seeds "$seeds" --generations "$generations" --jobs "$jobs" --log "$tmp/log$jobs.csv" \
      >"$tmp/out$jobs.txt"; } 2>&1 | awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

times1=()
times2=()
cpu1=()
cpu2=()
for ((r = 0; r < repeats; r++)); do
  read -r wall cpu <<<"$(timed_sweep 1)"
  times1+=("$wall")
  cpu1+=("$cpu")
  read -r wall cpu <<<"$(timed_sweep 2)"
  times2+=("$wall")
  cpu2+=("$cpu")
  cmp -s "$tmp/out1.txt" "$tmp/out2.txt" || { echo "the two sweeps printed different lines" >&2; exit 1; }
  cmp -s "$tmp/log1.csv" "$tmp/log2.csv" || { echo "the two sweeps wrote different logs" >&2; exit 1; }
done
steps=$(awk -F, 'NR > 1 { s += $3 } END { print s }' "$tmp/log1.csv")
t1=$(printf '%s\n' "${times1[@]}" | median)
t2=$(printf '%s\n' "${times2[@]}" | median)

echo "sweep: seeds $seeds, $generations generations, $steps update steps of 50 animals; $(nproc) CPUs"
echo "--jobs 1: wall ${times1[*]} s (median $t1 s); CPU ${cpu1[*]} s"
echo "--jobs 2: wall ${times2[*]} s (median $t2 s); CPU ${cpu2[*]} s"
awk -v s="$steps" -v a="$t1" -v b="$t2" 'BEGIN {
  printf "update steps per second: --jobs 1 %.0f, --jobs 2 %.0f; --jobs 2 does %.2f times the work per second\n", s / a, s / b, a / b
}'
