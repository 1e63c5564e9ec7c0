#!/usr/bin/env bash
# The window program's command line under other rules, with no display: a
# bad experiment is refused before any window opens (a bad file with status
# 1, a bad --set with 2), and a run file, which brings its own rules, does
# not go with --experiment or --set.
#   window_arguments.sh <zelvane> <work folder>
set -uo pipefail
zelvane=$1
work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
unset DISPLAY WAYLAND_DISPLAY
failed=0

# expect STATUS TEXT ARGS...: the program exits with STATUS, says TEXT on
# standard error and nothing on standard output.
expect() {
    local status=$1 text=$2
    shift 2
    "$zelvane" "$@" > out.txt 2> err.txt
    local got=$?
    if [ "$got" != "$status" ] || ! grep -qF -- "$text" err.txt || [ -s out.txt ]; then
        echo "FAIL: zelvane $*: status $got (expected $status), stderr: $(cat err.txt), stdout: $(cat out.txt)"
        failed=1
    else
        echo "ok: zelvane $*"
    fi
}

printf '[world]\nwidht = 800\n' > typo.toml
printf '{}' > run.json
expect 1 "typo.toml: world.widht is not a rule; did you mean world.width?" --experiment typo.toml
expect 1 "cannot read absent.toml" --experiment absent.toml
expect 2 "--set population.size=1: population.size = 1 is out of range: 2 to 10000" --set population.size=1
expect 2 "breeding.survivors = 9 is out of range: 2 to population.size (5)" --set population.size=5 --set breeding.survivors=9
expect 2 "cannot go with a run file" run.json --set energy.drain=0
expect 2 "cannot go with a run file" --experiment typo.toml run.json
expect 2 "--set needs KEY=VALUE" --set
exit $failed
