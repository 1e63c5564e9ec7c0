#!/usr/bin/env bash
# The window program as a person uses it, on a virtual X display: its window,
# a screenshot of the world and the dashboard, the keys F, Space, R, A, an
# import and exports through 1, 2 and Enter, Esc, and starts without the music file, without saves/, without an audio
# device and without a usable display.
#   window_e2e.sh <zelvane executable> <music file> <zelvane-train executable>
set -uo pipefail

program=$(realpath "$1")
music=$(realpath "$2")
trainer=$(realpath "$3")
. "$(dirname "$0")/xvfb_session.sh"

# The background of the world, and what a dashboard window over it must not be.
background="139,182,198"
export ZELVANE_SEED=20240611

shot() { import -window "$wid" "$1"; }

# Most frequent colour of a region as "r,g,b count total".
dominant() {
    local file=$1 geometry=$2
    convert "$file" -crop "$geometry" +repage -depth 8 -format %c histogram:info:- |
        sort -rn | head -1 |
        sed -E 's/^ *([0-9]+): \(([0-9]+),([0-9]+),([0-9]+)[,)].*/\2,\3,\4 \1/'
    echo " $(( ${geometry%%x*} * $(echo "$geometry" | sed -E 's/^[0-9]+x([0-9]+).*/\1/') ))"
}

# Pixels of a region for which the ImageMagick expression holds.
count_pixels() {
    convert "$1" -crop "$2" +repage -fx "$3" -format '%[fx:round(mean*w*h)]' info:
}

# True when colour $1 is the background seen through a dark translucent
# window: every channel darker than the background's, but not black.
over_background() {
    local r g b
    IFS=, read -r r g b <<< "$1"
    [ "$r" -lt 139 ] && [ "$g" -lt 182 ] && [ "$b" -lt 198 ] &&
        [ $((r * 10)) -gt $((139 * 5)) ] && [ $((g * 10)) -gt $((182 * 5)) ] && [ $((b * 10)) -gt $((198 * 5)) ]
}

# The world's background shows wherever no window or animal is, and the
# three translucent dashboard windows darken the top of the window where the
# layout puts them: Statistics (0..400), File Settings (400..700, only 200
# high), Graphs (700..1200), all 300 high.
check_layout() {
    local file=$1 label=$2
    local size
    size=$(identify -format '%wx%h' "$file")
    [ "$size" = "1200x1200" ] && pass "$label: window is 1200x1200" || fail "$label: window is $size"

    local colour count total
    read -r colour count total <<< "$(dominant "$file" 1200x880+0+320 | tr '\n' ' ')"
    if [ "$colour" = "$background" ] && [ $((count * 100)) -ge $((total * 85)) ]; then
        pass "$label: world background ($colour on $count of $total pixels)"
    else
        fail "$label: world background is ($colour) on $count of $total pixels"
    fi
    read -r colour count total <<< "$(dominant "$file" 280x85+410+210 | tr '\n' ' ')"
    [ "$colour" = "$background" ] && pass "$label: background under File Settings" ||
        fail "$label: under File Settings ($colour)"

    local name geometry
    for window in "Statistics 380x120+10+170" "File-Settings 280x100+410+95" "Graphs 130x50+1040+245"; do
        read -r name geometry <<< "$window"
        read -r colour count total <<< "$(dominant "$file" "$geometry" | tr '\n' ' ')"
        if over_background "$colour"; then
            pass "$label: $name window in place ($colour)"
        else
            fail "$label: $name window missing ($colour)"
        fi
    done
}

# Light text in the Average Fitness list: the rows of ended generations.
list_text() { count_pixels "$1" 300x45+712+252 '(r>0.8&&g>0.8&&b>0.8)?1:0'; }

# Dark pixels of the world below the dashboard (grey level under 40 %):
# labels and lines.
dark_pixels() {
    convert "$1" -crop 1200x880+0+320 +repage -grayscale Average -threshold 40% \
        -format '%[fx:round((1-mean)*w*h)]' info:
}

# Polls screenshots until the list text satisfies the test, up to 30 s.
wait_list() {
    local test=$1 file=$2
    for _ in $(seq 30); do
        shot "$file"
        local n
        n=$(list_text "$file")
        if [ "$test" = rows ] && [ "$n" -gt 50 ]; then echo "$n"; return 0; fi
        if [ "$test" = empty ] && [ "$n" -eq 0 ]; then echo "$n"; return 0; fi
        sleep 1
    done
    echo "$n"
    return 1
}

echo "== a run with music and saves/"
run=$work/full
mkdir -p "$run/saves"
cp "$music" "$run/(16432).mp3"
echo "not a weight file" > "$run/saves/slot.json"
if start "$run" SDL_AUDIODRIVER=dummy; then
    shot "$run/start.png"
    check_layout "$run/start.png" start
    n=$(list_text "$run/start.png")
    [ "$n" -eq 0 ] && pass "no generation listed at start" || fail "$n list pixels at start"
    grep -q "without music" "$run/stderr" && fail "music did not play: $(cat "$run/stderr")" || pass "music plays"

    xdotool key space
    n=$(wait_list rows "$run/fast.png") && pass "Space: fast mode ends generations ($n list pixels)" ||
        fail "Space: no generation listed ($n)"
    check_layout "$run/fast.png" "fast mode"

    xdotool key space f
    n=$(wait_list empty "$run/reset.png") && pass "F: the reset empties the list" ||
        fail "F: list not emptied ($n)"
    xdotool key r

    # Right after a reset all 50 animals live for some seconds (energy for
    # ten), so the labels stay; A held, released, held, ... so that any slow
    # change weighs on both sides alike.
    xdotool key f
    sleep 0.3
    for i in 1 2 3 4; do
        xdotool keydown a
        sleep 0.3
        shot "$run/a-held-$i.png"
        xdotool keyup a
        sleep 0.3
        shot "$run/a-released-$i.png"
    done
    held=0
    released=0
    for i in 1 2 3 4; do
        held=$((held + $(dark_pixels "$run/a-held-$i.png")))
        released=$((released + $(dark_pixels "$run/a-released-$i.png")))
    done
    # The labels are dark too; the food lines add some 7 to 14 % to them,
    # while shots of the same kind differ by 2 to 3 %.
    [ $((held * 100)) -gt $((released * 104)) ] && pass "A: food lines drawn ($held > $released dark pixels)" ||
        fail "A: no food lines ($held vs $released dark pixels)"

    # The file actions: the listed file is not a weight file, so an import
    # (the mode at start) fails and changes nothing; key 2 and Enter export
    # the run's best network over it; importing it again works; keys 1 and
    # Enter (still exporting) write a new, time-stamped file.
    xdotool key Return
    sleep 0.5
    grep -q "Import failed: saves/slot.json" "$run/stderr" && pass "Enter: a bad file is refused" ||
        fail "Enter: no import failure reported: $(cat "$run/stderr")"
    xdotool key 2 Return
    sleep 0.5
    # Every animal of the trainer's first generation carries the imported
    # weights, so the best network it exports is the file read back.
    if "$trainer" --import "$run/saves/slot.json" --generations 1 --export "$run/roundtrip.json" > /dev/null 2> "$run/train.err"; then
        cmp -s "$run/saves/slot.json" "$run/roundtrip.json" &&
            pass "2, Enter: the export reads back bit for bit ($(wc -c < "$run/roundtrip.json") bytes)" ||
            fail "2, Enter: the trainer's export differs from the window's"
    else
        fail "2, Enter: the trainer refuses the export: $(cat "$run/train.err")"
    fi
    xdotool key 2 Return
    sleep 0.5
    [ "$(grep -c "Import failed" "$run/stderr")" = 1 ] && pass "2, Enter: the exported file imports" ||
        fail "2, Enter: import failed: $(cat "$run/stderr")"
    xdotool key 2 1 Return
    sleep 0.5
    new=$(ls "$run/saves" | grep -E '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}\.[0-9]{2} \.json$')
    [ -n "$new" ] && pass "1, Enter: new file saves/$new" || fail "1, Enter: no new file in $(ls "$run/saves")"

    xdotool key Escape
    wait_exit
    [ "$status" = 0 ] && pass "Esc: exit status 0" || fail "Esc: exit status $status"
    [ -f "$run/imgui.ini" ] && pass "imgui.ini written in the working folder" || fail "no imgui.ini"
fi

# A start that lacks something the program can do without: in working folder
# $1 (prepared by the caller), audio driver $2, labelled $3; standard error
# must mention $4. The program must look as usual and end with status 0.
check_degraded_start() {
    local run=$1 driver=$2 label=$3 says=$4
    start "$run" SDL_AUDIODRIVER="$driver" || return
    shot "$run/start.png"
    check_layout "$run/start.png" "$label"
    grep -qF "$says" "$run/stderr" && pass "$label: says so ($says)" || fail "$label: silent about it"
    xdotool key Escape
    wait_exit
    [ "$status" = 0 ] && pass "$label: exit status 0" || fail "$label: exit status $status"
}

echo "== without the music file"
mkdir -p "$work/silent/saves"
check_degraded_start "$work/silent" dummy "no music" "(16432).mp3"

echo "== without saves/ and without an audio device"
mkdir -p "$work/bare"
cp "$music" "$work/bare/(16432).mp3"
check_degraded_start "$work/bare" no-such-driver "no saves" "no audio device"

echo "== without a usable display"
run=$work/nodisplay
mkdir -p "$run"
(cd "$run" && SDL_VIDEODRIVER=dummy timeout 20 "$program" > stdout 2> stderr)
status=$?
[ "$status" = 1 ] && pass "no display: exit status 1" || fail "no display: exit status $status"
grep -qE '^Zelvane: cannot .*: .+' "$run/stderr" && pass "says why: $(cat "$run/stderr")" ||
    fail "no reason given: $(cat "$run/stderr")"

# ZELVANE_E2E_KEEP=<folder>: keep the screenshots and logs there.
[ -n "${ZELVANE_E2E_KEEP:-}" ] && cp -r "$work" "$ZELVANE_E2E_KEEP"
if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
