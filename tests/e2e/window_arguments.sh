#!/usr/bin/env bash
# The window program's command line, with no display: a bad experiment is
# refused before any window opens (a bad file with status 1, a bad --set with
# 2), a run file, which brings its own rules, does not go with --experiment
# or --set (nor --seed, --momentum or --import: a new run's), and one that
# cannot be read ends the program with the reason. --seed N makes the same
# run as ZELVANE_SEED=N, which must hold a number when it is used.
# Values go after their option or after '='; a usage error is two lines.
# Without a display the program says so in one line and exits with 1; on an
# off-screen display without a sound card the audio library's own lines are
# kept off standard error.
#   window_arguments.sh <zelvane> <work folder> <zelvane-train>
set -uo pipefail
zelvane=$1
work=$2
train=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
failed=0

# expect STATUS TEXT ARGS...: the program exits with STATUS, says TEXT on
# standard error and nothing on standard output.
expect() {
    local status=$1 text=$2
    shift 2
    timeout 60 "$zelvane" "$@" > out.txt 2> err.txt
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
# An argument that holds an escape sequence is shown escaped, not sent to the terminal.
expect 2 "unknown argument --bad\\x1b[31m" $'--bad\x1b[31m'
expect 1 "typo.toml: world.widht is not a rule" --experiment=typo.toml
expect 2 "--set population.size=1: population.size = 1 is out of range" --set=population.size=1

# expect_usage MESSAGE ARGS...: status 2, standard error exactly the message
# and the line pointing to --help, nothing on standard output.
expect_usage() {
    local message=$1
    shift
    timeout 60 "$zelvane" "$@" > out.txt 2> err.txt
    local got=$?
    if [ "$got" != 2 ] || [ "$(cat err.txt)" != "zelvane: $message"$'\n'"Try 'zelvane --help' for more information." ] ||
        [ -s out.txt ]; then
        echo "FAIL: zelvane $*: status $got, stderr: $(cat err.txt), stdout: $(cat out.txt)"
        failed=1
    else
        echo "ok: zelvane $*"
    fi
}
expect_usage "unknown argument --bogus" --bogus
expect_usage "a second run file b.json" a.json b.json
expect_usage "--experiment needs a file name" --experiment=
expect_usage "--version takes no value" --version=2
expect_usage "--show needs a window: evolution" --show
expect_usage "--show graphs: the one window it shows is evolution" --show graphs
expect_usage "--show Evolution: the one window it shows is evolution" --show=Evolution
expect_usage "a run continues under its own rules: --experiment and --set cannot go with a run file" \
    --set=world.pellets=300 run.json

# --seed, --momentum and --import start a new run; a run file brings its
# own seed, model and networks. ZELVANE_SEED is the seed when --seed is not
# given, and one that is no number is a usage error, not a seed from the clock.
expect_usage "--seed needs a whole number, not x" --seed x
expect_usage "--seed needs a whole number, not nothing" --seed=
expect_usage "a run continues from its own seed: --seed cannot go with a run file" run.json --seed 5
expect_usage "a run continues in its own model: --momentum cannot go with a run file" --momentum run.json
expect_usage "a run continues with its own networks: --import cannot go with a run file" run.json --import=w.json
expect_usage "--import needs a file name" --import=
expect_usage "--momentum takes no value" --momentum=1
ZELVANE_SEED=x expect_usage "ZELVANE_SEED needs a whole number, not x" --momentum
ZELVANE_SEED=$'7\x1b[31m' expect_usage "ZELVANE_SEED needs a whole number, not 7\\x1b[31m"
ZELVANE_SEED= expect_usage "ZELVANE_SEED needs a whole number, not nothing"
# A usage error on the command line comes first.
ZELVANE_SEED=x expect_usage "--seed needs a whole number, not y" --seed y
printf '[1, 2' > bad_weights.json
expect 1 "zelvane: cannot import bad_weights.json" --import bad_weights.json
expect 1 "zelvane: cannot import absent_weights.json" --seed 3 --momentum --import absent_weights.json

# --help: the whole usage on standard output, every option in it.
if "$zelvane" --help > out.txt 2> err.txt && [ ! -s err.txt ] && grep -q "^usage: zelvane " out.txt &&
    grep -q "^  RUNFILE " out.txt && grep -q "^  --experiment FILE " out.txt && grep -q "^  --set KEY=VALUE " out.txt &&
    grep -q "^  --help " out.txt && grep -q "^  --version " out.txt; then
    echo "ok: zelvane --help"
else
    echo "FAIL: zelvane --help: $(cat out.txt err.txt)"
    failed=1
fi

# A run file that cannot be read: the reason, status 1, no window tried.
mkdir -p folder
for case in "absent.json|no such file" "folder|a directory, not a regular file" "run.json|format: missing"; do
    expect 1 "zelvane: cannot start on the run ${case%%|*}: ${case#*|}" "${case%%|*}"
done

# No display: one line that says so, status 1, also after a run file that loads.
"$train" --generations 1 --save-run good.json > /dev/null || { echo "FAIL: no run file to start on"; failed=1; }
nodisplay="Zelvane: cannot open the window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"
"$train" --generations 1 --export weights.json > /dev/null || { echo "FAIL: no weight file to import"; failed=1; }
for args in "" "--set=world.pellets=300" "good.json" "--seed 5 --momentum --import weights.json"; do
    # shellcheck disable=SC2086  # the words of a case are its arguments
    expect 1 "$nodisplay" $args
    [ "$(cat err.txt)" = "$nodisplay" ] || { echo "FAIL: more than the one line: $(cat err.txt)"; failed=1; }
done
# ZELVANE_SEED is not read where --seed or a run file gives the seed.
for args in "--seed 5" "good.json"; do
    # shellcheck disable=SC2086
    ZELVANE_SEED=x expect 1 "$nodisplay" $args
done

# Movies of new runs (off screen, no display): --seed N is the run of
# ZELVANE_SEED=N, bit for bit; another seed, --momentum and --import each
# make another run, the same one every time.
movie() {
    local name=$1
    shift
    timeout 120 "$zelvane" "$@" --record "$name.mp4" --frames 20 > /dev/null 2> err.txt ||
        { echo "FAIL: zelvane $* --record: $(cat err.txt)"; failed=1; }
}
movie seed5 --seed 5
ZELVANE_SEED=5 movie environment5
movie seed6 --seed=6
ZELVANE_SEED=6 movie momentum5 --seed 5 --momentum
movie momentum5again --momentum --seed 5
movie import5 --seed 5 --import weights.json
movie import5again --import=weights.json --seed 5
same() { cmp -s "$1.mp4" "$2.mp4"; }
if same seed5 environment5 && ! same seed5 seed6 && ! same seed5 momentum5 && same momentum5 momentum5again &&
    ! same seed5 import5 && ! same momentum5 import5 && same import5 import5again; then
    echo "ok: movies of --seed, ZELVANE_SEED, --momentum and --import"
else
    echo "FAIL: movies: $(for m in seed5 environment5 seed6 momentum5 momentum5again import5 import5again; do
        printf '%s %s; ' "$m" "$(md5sum < "$m.mp4" | cut -c1-8)"; done)"
    failed=1
fi

# Off screen, without a sound card (ALSA told to use one that is not there):
# the only word about the audio is the program's own line. SIGTERM closes the
# window like its close button.
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=alsa ALSA_CARD=zelvane_no_such_card "$zelvane" > out.txt 2> err.txt &
pid=$!
for _ in $(seq 600); do
    grep -q "running without music" err.txt && break
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
done
kill -TERM "$pid" 2> /dev/null
wait "$pid"
got=$?
if [ "$got" = 0 ] && grep -q "^Zelvane: no audio device (.*); running without music$" err.txt &&
    [ "$(wc -l < err.txt)" = 1 ]; then
    echo "ok: no sound card: one line ($(cat err.txt))"
else
    echo "FAIL: no sound card: status $got, stderr: $(cat err.txt)"
    failed=1
fi
exit $failed
