#!/usr/bin/env bash
# What the machine itself allows threads: one trainer run on the 2000/4000
# world (one thread, one 5-second generation, energy.drain = 0) alone on the
# first core of the list, then one copy on every core of the list at once.
# Each copy's wall time against the lone run's shows how much slower a core
# runs while the others are busy too, before any cost of sharing one run.
#
#   bench/copies_at_once.sh [--build DIR] [--cores 4,5,6,7,8,9,10,11] [--rounds N]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
cores=4,5,6,7,8,9,10,11
rounds=3
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift ;;
    --cores) cores=$2; shift ;;
    --rounds) rounds=$2; shift ;;
    *) echo "usage: $0 [--build DIR] [--cores LIST] [--rounds N]" >&2; exit 2 ;;
  esac
  shift
done
case $cores in
  *[!0-9,]* | "" ) echo "--cores takes core numbers separated by commas" >&2; exit 2 ;;
esac
case $rounds in
  *[!0-9]* | "" ) echo "--rounds takes a whole number" >&2; exit 2 ;;
esac
train=$build/zelvane-train
run=(--set energy.drain=0 --set time.generation_seconds=5 --seed 1 --quiet --set population.size=2000
     --set world.pellets=4000 --set world.width=7589 --set world.height=7589 --generations 1 --threads 1)
IFS=, read -r -a list <<<"$cores"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Runs the trainer on core $1; prints its wall time in seconds (bash's own
# clock, so no other process starts between the readings).
timed() {
  local start end
  start=$EPOCHREALTIME
  taskset -c "$1" "$train" "${run[@]}" >/dev/null
  end=$EPOCHREALTIME
  awk -v s="${start/,/.}" -v e="${end/,/.}" 'BEGIN { printf "%.3f\n", e - s }'
}

for ((round = 1; round <= rounds; ++round)); do
  alone=$(timed "${list[0]}")
  for core in "${list[@]}"; do timed "$core" >"$tmp/$core" & done
  wait
  cat "$tmp"/* | awk -v alone="$alone" -v n="${#list[@]}" '
    { sum += $1; if ($1 > most) most = $1 }
    END { printf "round: alone %.3f s; %d at once: mean %.3f s (%.2fx), slowest %.3f s (%.2fx)\n",
                 alone, n, sum / NR, sum / NR / alone, most, most / alone }'
  rm -f "$tmp"/*
done
