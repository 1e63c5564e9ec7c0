#!/usr/bin/env bash
# The project as a distribution installs it: cmake --install into a fresh
# prefix, then both programs run from there. The window program, started from
# an empty working folder, plays the installed music.
#   install_e2e.sh <cmake> <build dir> <config> <version> <window ON|OFF>
#                  <trainer lines for seed 1> <bindir> <datadir> <docdir> <source dir>
#                  <python module ON|OFF> <its folder under the prefix> <its python>
set -uo pipefail

cmake=$1
build=$2
config=$3
version=$4
window=$5
expected=$(realpath "$6")
bindir=$7
datadir=$8
docdir=$9
source_dir=${10}
python=${11}
pythondir=${12}
python_executable=${13}

if [ "$window" = ON ]; then
    program=""  # set once installed
    . "$(dirname "$0")/xvfb_session.sh"
else
    work=$(mktemp -d)
    failures=0
    trap 'rm -rf "$work"' EXIT
    fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
    pass() { echo "ok: $*"; }
fi

finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "all checks passed"
    exit 0
}

prefix=$work/prefix
echo "== cmake --install into $prefix"
if ! "$cmake" --install "$build" --config "$config" --prefix "$prefix" > "$work/install.log" 2>&1; then
    fail "cmake --install failed"; cat "$work/install.log"
    finish
fi
files=("$bindir/zelvane-train" "$bindir/zelvane-sweep" "$bindir/zelvane-plot" "$docdir/README.md" "$docdir/LICENSE" "$docdir/docs/screenshot.png" "$docdir/docs/camera.png"
  "$docdir/docs/sweep-kinematic-momentum.png" "$docdir/docs/sweep-hidden-drain.png")
# The README's links into docs/ hold in the installed copy too.
for page in model trainer files performance architecture building window experiments python; do files+=("$docdir/docs/$page.md"); done
files+=("$docdir/docs/genomes.png" "$docdir/docs/experiments-curated.png" "$docdir/docs/python-sweep.png")
for group in world population network energy fitness locomotion breeding time; do files+=("$docdir/docs/rules-$group.png"); done
# The curated experiments, each one the trainer reads.
shipped=("$source_dir"/experiments/*.toml)
[ -f "${shipped[0]}" ] || fail "no experiments in $source_dir/experiments"
for file in "${shipped[@]}"; do files+=("$datadir/zelvane/experiments/${file##*/}"); done
[ "$window" = ON ] && files+=("$bindir/zelvane" "$bindir/zelvane-start" "$datadir/zelvane/(16432).mp3"
  "$datadir/applications/zelvane.desktop" "$datadir/icons/hicolor/256x256/apps/zelvane.png")
for file in "${files[@]}"; do
    [ -f "$prefix/$file" ] && pass "installed $file" || fail "not installed: $file"
done
# The movies' page, which the README links to, and its still.
for file in "$docdir/docs/movies.md" "$docdir/docs/movie-still.png"; do
    [ -f "$prefix/$file" ] && pass "installed $file" || fail "not installed: $file"
done

echo "== zelvane-train from the prefix"
train=$prefix/$bindir/zelvane-train
out=$("$train" --version 2> "$work/err")
status=$?
[ "$status" = 0 ] && [ "$out" = "zelvane-train $version" ] && [ ! -s "$work/err" ] &&
    pass "zelvane-train --version: $out" || fail "zelvane-train --version: status $status, \"$out\", $(cat "$work/err")"
out=$("$train" --seed 1 --generations 2 2> "$work/err")
status=$?
[ "$status" = 0 ] && [ "$out" = "$(head -2 "$expected")" ] &&
    pass "zelvane-train --seed 1 --generations 2 prints the first two generations of seed 1" ||
    fail "zelvane-train --seed 1 --generations 2: status $status, printed \"$out\", $(cat "$work/err")"

for file in "${shipped[@]}"; do
    name=${file##*/}
    out=$("$train" --experiment "$prefix/$datadir/zelvane/experiments/$name" --print-experiment 2> "$work/err")
    [ $? = 0 ] && grep -q "^# Changed from the defaults: " <<< "$out" && pass "zelvane-train reads the installed experiment $name" ||
        fail "zelvane-train --experiment $name: $(cat "$work/err")"
done

echo "== zelvane-sweep and zelvane-plot from the prefix"
# Their help under their installed names; a sweep runs the installed trainer
# beside them, and its log is drawn.
for script in sweep plot; do
    out=$("$prefix/$bindir/zelvane-$script" --help 2> "$work/err")
    status=$?
    [ "$status" = 0 ] && [ ! -s "$work/err" ] && grep -q "zelvane-$script --help" <<< "$out" &&
        ! grep -q "scripts/$script" <<< "$out" && pass "zelvane-$script --help names itself" ||
        fail "zelvane-$script --help: status $status, $(cat "$work/err"), printed: $out"
done
(cd "$work" && PATH=/usr/bin:/bin "$prefix/$bindir/zelvane-sweep" --out sweep --seeds 1-2 --generations 2) > "$work/sweep.log" 2>&1
status=$?
expected_sweep=$(head -2 "$expected" | sed 's/^/1 /')
[ "$status" = 0 ] && [ "$(head -2 "$work/sweep/output.txt" 2>/dev/null)" = "$expected_sweep" ] &&
    pass "zelvane-sweep runs the installed trainer" ||
    fail "zelvane-sweep: status $status, $(cat "$work/sweep.log"), wrote $(cat "$work/sweep/output.txt" 2>/dev/null)"
if "$prefix/$bindir/zelvane-plot" "$work/sweep/log.csv" "$work/sweep.png" > "$work/plot.log" 2>&1 &&
    [ -s "$work/sweep.png" ]; then
    pass "zelvane-plot draws the sweep's log"
else
    fail "zelvane-plot: $(cat "$work/plot.log")"
fi

if [ "$python" = ON ]; then
    echo "== the Python module from the prefix"
    # Imported from the installed folder alone, never from the build.
    out=$(cd "$work" && env -u PYTHONHOME PYTHONPATH="$prefix/$pythondir" PYTHONDONTWRITEBYTECODE=1 \
        "$python_executable" -c '
import zelvane
print(zelvane.__file__)
print(zelvane.__version__)
for generation, average, best in zelvane.World(seed=1).run(2):
    print("%d %.9g %.9g" % (generation, average, best))' 2> "$work/err")
    status=$?
    [ "$status" = 0 ] && [ "$(sed -n 1p <<< "$out")" = "$prefix/$pythondir/zelvane/__init__.py" ] &&
        [ "$(sed -n 2p <<< "$out")" = "$version" ] && [ "$(sed -n '3,$p' <<< "$out")" = "$(head -2 "$expected")" ] &&
        pass "import zelvane from $pythondir: version $version, the first two generations of seed 1" ||
        fail "import zelvane from the prefix: status $status, printed \"$out\", $(cat "$work/err")"
fi

[ "$window" = ON ] || finish

if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$prefix/$datadir/applications/zelvane.desktop" > "$work/desktop.log" 2>&1 &&
        pass "the desktop entry is valid" || fail "the desktop entry: $(cat "$work/desktop.log")"
fi

echo "== zelvane from the prefix"
program=$prefix/$bindir/zelvane

# The menu's way in: zelvane-start fills the working folder's experiments/
# with the installed ones that are missing, then starts the program there
# (--version: no display needed). A file the user edited stays as it is; one
# deleted comes back.
home=$work/home
out=$(env -u DISPLAY HOME="$home" "$prefix/$bindir/zelvane-start" --version 2> "$work/err")
status=$?
[ "$status" = 0 ] && [ "$out" = "zelvane $version" ] && pass "zelvane-start --version starts the installed program" ||
    fail "zelvane-start --version: status $status, \"$out\", $(cat "$work/err")"
copied=0
for file in "${shipped[@]}"; do
    cmp -s "$file" "$home/Zelvane/experiments/${file##*/}" && copied=$((copied + 1))
done
[ "$copied" = "${#shipped[@]}" ] && pass "zelvane-start copied the ${#shipped[@]} experiments into ~/Zelvane/experiments" ||
    fail "zelvane-start copied $copied of ${#shipped[@]} experiments: $(ls -la "$home/Zelvane/experiments" 2>&1)"
first=${shipped[0]##*/}
last=${shipped[-1]##*/}
printf '# mine\n[energy]\ndrain = 1.0\n' > "$home/Zelvane/experiments/$first"
rm -f "$home/Zelvane/experiments/$last"
env -u DISPLAY HOME="$home" "$prefix/$bindir/zelvane-start" --version > /dev/null 2>&1
[ "$(cat "$home/Zelvane/experiments/$first")" = "$(printf '# mine\n[energy]\ndrain = 1.0')" ] &&
    pass "a user's edited $first is kept" || fail "zelvane-start replaced the user's $first"
cmp -s "${shipped[-1]}" "$home/Zelvane/experiments/$last" && pass "a deleted $last comes back" ||
    fail "zelvane-start did not restore the deleted $last"
grep -qx 'Exec=zelvane-start' "$prefix/$datadir/applications/zelvane.desktop" &&
    pass "the desktop entry starts zelvane-start" || fail "the desktop entry does not run zelvane-start"
# No display at all: --version and a bad argument are answered before the
# program opens anything.
out=$(env -u DISPLAY "$program" --version 2> "$work/err")
status=$?
[ "$status" = 0 ] && [ "$out" = "zelvane $version" ] && [ ! -s "$work/err" ] &&
    pass "zelvane --version without a display: $out" || fail "zelvane --version: status $status, \"$out\", $(cat "$work/err")"
out=$(env -u DISPLAY "$program" --no-such-option 2> "$work/err")
status=$?
[ "$status" = 2 ] && [ -z "$out" ] && grep -q "Try 'zelvane --help'" "$work/err" &&
    pass "zelvane --no-such-option: status 2 and usage" || fail "zelvane --no-such-option: status $status, $(cat "$work/err")"

# From an empty working folder the music comes from the data directory.
empty=$work/empty
mkdir -p "$empty"
if start "$empty" SDL_AUDIODRIVER=dummy; then
    xdotool key Escape
    wait_exit
    [ "$status" = 0 ] && pass "started from an empty folder, Esc: exit status 0" || fail "exit status $status"
    grep -q "without music" "$empty/stderr" && fail "installed music not played: $(cat "$empty/stderr")" ||
        pass "plays the installed music"
fi

# The same start without the installed music says so, naming the file.
mv "$prefix/$datadir/zelvane/(16432).mp3" "$work/moved.mp3"
silent=$work/silent
mkdir -p "$silent"
if start "$silent" SDL_AUDIODRIVER=dummy; then
    xdotool key Escape
    wait_exit
    [ "$status" = 0 ] && pass "without the installed music, Esc: exit status 0" || fail "exit status $status"
    grep -qF 'cannot play "(16432).mp3"' "$silent/stderr" && pass "without it: says so" ||
        fail "without the installed music it says: $(cat "$silent/stderr")"
fi

finish
