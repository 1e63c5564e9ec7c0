# A single-node Slurm cluster of its own, for the tests: munged, slurmctld and
# slurmd on 127.0.0.1 with one node of 2 CPUs, ports that nothing else listens
# on, and every key, socket, state file and log in one temporary folder. Needs
# root (slurmd runs jobs as their owners) and Debian's slurm-wlm and munge.
#
#   . tests/slurm/local_cluster.sh
#   cluster_start DIR      # DIR: an empty folder; exports SLURM_CONF
#   ... sbatch, squeue ...
#   cluster_stop           # stops what cluster_start started, by PID
#
# Every wait polls a condition (a socket, a reply, a node state) with a
# deadline; no step waits for a fixed time alone.

cluster_dir=""
cluster_pids=()

# Polls the command until it succeeds; fails after $1 seconds.
cluster_wait_for() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    if [ $SECONDS -ge $deadline ]; then return 1; fi
    sleep 0.2
  done
}

# A TCP port on which nothing listens now.
cluster_free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 30000))
    # A refused connection means that no one listens there.
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port"; return; fi
  done
}

cluster_log_tail() {
  local log
  for log in "$cluster_dir"/munge/munged.log "$cluster_dir"/slurmctld.log "$cluster_dir"/slurmd.log; do
    [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
  done >&2
}

cluster_fail() {
  echo "local cluster: $*" >&2
  cluster_log_tail
  return 1
}

cluster_node_idle() {
  [ "$(sinfo -h -N -o %t 2>/dev/null)" = "idle" ]
}

cluster_start() {
  cluster_dir=$1
  local dir=$cluster_dir
  # The munge user must reach its folder through this one.
  chmod 755 "$dir"
  mkdir -p "$dir/munge" "$dir/state" "$dir/spool"
  mungekey --create --keyfile="$dir/munge/munge.key" || cluster_fail "mungekey failed" || return 1
  chown -R munge:munge "$dir/munge"
  chmod 755 "$dir/munge"  # munged insists that everyone may reach its socket
  setpriv --reuid=munge --regid=munge --clear-groups \
    munged --foreground --socket="$dir/munge/munge.socket" --key-file="$dir/munge/munge.key" \
    --pid-file="$dir/munge/munged.pid" --log-file="$dir/munge/munged.log" \
    --seed-file="$dir/munge/munged.seed" </dev/null >>"$dir/munged.out" 2>&1 &
  cluster_pids+=($!)
  cluster_wait_for 30 test -S "$dir/munge/munge.socket" || cluster_fail "munged did not start" || return 1

  local ctld_port slurmd_port
  ctld_port=$(cluster_free_port)
  slurmd_port=$(cluster_free_port)
  while [ "$slurmd_port" = "$ctld_port" ]; do slurmd_port=$(cluster_free_port); done
  : >"$dir/plugstack.conf"
  cat >"$dir/slurm.conf" <<CONF
ClusterName=zelvane-test
SlurmctldHost=localhost(127.0.0.1)
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/munge.socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
PlugStackConfig=$dir/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
NodeName=zelvane-node NodeHostname=localhost NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=test Nodes=zelvane-node Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF="$dir/slurm.conf"

  slurmctld -D -c -f "$SLURM_CONF" </dev/null >>"$dir/slurmctld.out" 2>&1 &
  cluster_pids+=($!)
  cluster_wait_for 60 scontrol ping || cluster_fail "slurmctld did not answer" || return 1
  slurmd -D -N zelvane-node -f "$SLURM_CONF" </dev/null >>"$dir/slurmd.out" 2>&1 &
  cluster_pids+=($!)
  cluster_wait_for 60 cluster_node_idle || cluster_fail "the node did not become idle" || return 1
}

# Cancels the jobs still known, then stops the daemons in reverse order of
# their start: TERM, up to 30 seconds for each to end, then KILL.
cluster_stop() {
  if [ -n "${SLURM_CONF:-}" ] && [ ${#cluster_pids[@]} -ge 2 ]; then
    scancel --quiet --user="$(id -un)" >/dev/null 2>&1 || true
    cluster_wait_for 30 test -z "$(squeue -h -o %i 2>/dev/null)" || true
  fi
  local i pid
  for ((i = ${#cluster_pids[@]} - 1; i >= 0; i--)); do
    pid=${cluster_pids[i]}
    kill -TERM "$pid" 2>/dev/null || continue
    cluster_wait_for 30 eval "! kill -0 $pid" || kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  cluster_pids=()
}
