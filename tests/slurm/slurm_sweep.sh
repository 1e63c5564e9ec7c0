#!/usr/bin/env bash
# A sweep as a Slurm job array on a real single-node cluster of its own: seeds
# 1-4 under two values of a rule (--vary), eight runs in 4 tasks, merged, and
# compared byte for byte with the same sweep run on this machine. The
# cluster's daemons are stopped however the test ends.
#
#   slurm_sweep.sh SWEEP_SCRIPT TRAINER WORK_DIR
set -euo pipefail
sweep=$1
train=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)

if [ "$(id -u)" -ne 0 ]; then
  echo "the Slurm test starts slurmd and needs root; skipped"
  exit 77
fi
for tool in munged mungekey slurmctld slurmd sbatch squeue scontrol sinfo setpriv; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (Debian packages slurm-wlm, munge, util-linux); skipped"
    exit 77
  fi
done

. "$here/local_cluster.sh"
# The cluster lives in a short path of its own: a munge socket path must stay
# under 108 bytes.
cluster=$(mktemp -d /tmp/zelvane-slurm.XXXXXX)
finish() {
  local status=$?
  cluster_stop
  if [ $status -ne 0 ]; then
    mkdir -p "$work/cluster-logs"
    cp "$cluster"/*.log "$cluster"/*.out "$cluster"/munge/*.log "$work/cluster-logs/" 2>/dev/null || true
    echo "the cluster's logs are in $work/cluster-logs" >&2
  fi
  rm -rf "$cluster"
  exit $status
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

rm -rf "$work"
mkdir -p "$work"
cluster_start "$cluster"

# Four seeds under two values of a rule: eight runs.
args=(--seeds 1-4 --generations 2 --vary energy.drain=20,30)
"$sweep" --train "$train" --out "$work/local" "${args[@]}" --jobs 2

# --wait and --time go through to sbatch; --wait returns when every task has
# ended. The deadline keeps a stuck array from outliving the test's cleanup.
timeout 240 "$sweep" --slurm --tasks 4 --train "$train" --out "$work/shared" "${args[@]}" \
  -- --wait --time=5

shopt -s nullglob
done_parts=("$work"/shared/parts/task-*.done)
if [ ${#done_parts[@]} -ne 4 ]; then
  echo "expected 4 finished tasks, found ${#done_parts[@]}" >&2
  cat "$work"/shared/parts/slurm-*.txt >&2 || true
  exit 1
fi

# A merge refuses while a task has not finished.
mv "$work/shared/parts/task-2.done" "$work/task-2.done"
if "$sweep" --merge "$work/shared" 2>"$work/merge.err"; then
  echo "--merge joined a sweep with an unfinished task" >&2
  exit 1
fi
grep -q "tasks not finished: 2" "$work/merge.err" || { cat "$work/merge.err" >&2; exit 1; }
mv "$work/task-2.done" "$work/shared/parts/task-2.done"

"$sweep" --merge "$work/shared"
for file in output.txt log.csv; do
  if ! cmp "$work/local/$file" "$work/shared/$file"; then
    diff "$work/local/$file" "$work/shared/$file" >&2 || true
    exit 1
  fi
done
[ "$(wc -l <"$work/shared/output.txt")" -eq 16 ] || { echo "expected 16 lines (8 runs, 2 generations)" >&2; exit 1; }
echo "the array's merged output and log equal the local sweep's"
