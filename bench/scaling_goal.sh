#!/usr/bin/env bash
# The cost of an animal-step in the default world on one thread against the
# 40 times larger world (7589 x 7589, 4000 pellets, 2000 animals) on
# --threads N, timed on the trainer as a whole process (start-up and breeding
# included), with energy.drain = 0 so that nobody dies and 10-second
# generations: the default world for 120 generations, the large one for 3,
# the same 7.2 million animal-steps each. The runs alternate, so that a change
# in the machine's load falls on both; pin the cores with taskset.
#
#   taskset -c 2,3 bench/scaling_goal.sh [--build DIR] [--threads N] [--repeats N]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
threads=1
repeats=5
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift ;;
    --threads) threads=$2; shift ;;
    --repeats) repeats=$2; shift ;;
    *) echo "usage: $0 [--build DIR] [--threads N] [--repeats N]" >&2; exit 2 ;;
  esac
  shift
done
train=$build/zelvane-train
common=(--set energy.drain=0 --set time.generation_seconds=10 --seed 1 --quiet)
large=(--set population.size=2000 --set world.pellets=4000 --set world.width=7589 --set world.height=7589)

timed() {
  local start end
  start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1
  end=$EPOCHREALTIME
  awk -v s="${start/,/.}" -v e="${end/,/.}" 'BEGIN { printf "%.4f\n", e - s }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for ((i = 0; i < repeats; ++i)); do
  timed "$train" "${common[@]}" --generations 120 --threads 1 >>"$tmp/default"
  timed "$train" "${common[@]}" "${large[@]}" --generations 3 --threads "$threads" >>"$tmp/large"
done
d=$(median <"$tmp/default")
l=$(median <"$tmp/large")
steps=7200000  # 50 x 1200 x 120 = 2000 x 1200 x 3
echo "medians of $repeats alternating runs, $steps animal-steps each:"
awk -v d="$d" -v l="$l" -v n="$steps" -v t="$threads" 'BEGIN {
  printf "  default world, 1 thread:    %.3f s, %.3f us per animal-step\n", d, d * 1e6 / n
  printf "  2000/4000, %d thread(s):    %.3f s, %.3f us per animal-step (%.2fx)\n", t, l, l * 1e6 / n, l / d
}'
