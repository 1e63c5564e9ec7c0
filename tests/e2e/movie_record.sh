#!/usr/bin/env bash
# Movies rendered with no display: `zelvane RUN --record FILE --frames N`
# gives N frames of the full 1200 x 1200 picture in H.264 (checked with
# ffprobe), the same frames for the same run every time, a generation per
# frame with --fast, in the container its extension names; a fifo at the
# path is written into and a link followed, neither replaced; refusals say
# why, exit 1 or 2 and leave no movie and no temporary file behind, SIGTERM
# included.
#   movie_record.sh <zelvane> <zelvane-train> <work folder>
set -uo pipefail
zelvane=$1
train=$2
work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
# Under the sanitizers: Mesa's EGL driver, which SDL's offscreen driver loads
# and unloads again, leaves some 7 kB unfreed at exit, in code the leak
# report cannot name once it is unloaded. Leaks in the graphics drivers are
# not ours to fix (scripts/test --sanitize turns the leak check off for every
# test); this test turns it off itself, so that it passes under ctest alone.
[ -n "${ZELVANE_SANITIZED:-}" ] && export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
failed=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failed=1; }

# What ffprobe counts in a movie: "codec width height frames rate".
probe() {
    ffprobe -v error -select_streams v:0 -count_frames \
        -show_entries stream=codec_name,width,height,nb_read_frames,r_frame_rate -of csv=p=0 "$1" |
        awk -F, '{print $1, $2, $3, $5, $4}'
}
# One line per decoded frame: its checksum.
decoded() { ffmpeg -v error -i "$1" -f framemd5 - | grep -v '^#' | awk -F, '{print $NF}'; }
# No movie and no temporary file of ours in folder $1.
nothing_left() { [ -z "$(find "$1" -maxdepth 1 \( -name '*.mp4' -o -name '.zelvane-*' \) -print -quit)" ]; }

"$train" --seed 3 --generations 2 --save-run run.json > /dev/null || { echo "the trainer made no run"; exit 1; }

echo "== 60 frames of a saved run"
if "$zelvane" run.json --record first.mp4 --frames 60 > out.txt 2> err.txt; then
    read -r codec width height frames rate <<< "$(probe first.mp4)"
    [ "$codec $width $height $frames $rate" = "h264 1200 1200 60 60/1" ] &&
        pass "60 frames of 1200 x 1200, H.264 at 60 per second" ||
        fail "ffprobe: codec $codec, $width x $height, $frames frames at $rate"
    [ ! -s out.txt ] && pass "nothing on standard output" || fail "standard output: $(cat out.txt)"
    [ ! -e imgui.ini ] && pass "no imgui.ini written" || fail "imgui.ini written"
else
    fail "status $?: $(cat err.txt)"
fi
[ -z "$(find . -maxdepth 1 -name '.zelvane-*' -print -quit)" ] && pass "no temporary file left" ||
    fail "temporary files: $(ls -A)"

echo "== the same run again: the same frames"
if "$zelvane" --record=second.mp4 --frames=60 run.json 2> err.txt; then
    decoded first.mp4 > first.md5
    decoded second.mp4 > second.md5
    [ "$(wc -l < first.md5)" = 60 ] && cmp -s first.md5 second.md5 &&
        pass "60 decoded frames equal" || fail "decoded frames differ: $(diff first.md5 second.md5 | head -4)"
    [ "$(sort -u first.md5 | wc -l)" -gt 30 ] && pass "the world moves from frame to frame" ||
        fail "only $(sort -u first.md5 | wc -l) different frames"
else
    fail "second render: status $?: $(cat err.txt)"
fi

# Light text in the Graphs window's Average Fitness list (as the window's
# end-to-end test measures it): its rows, one per ended generation.
list_text() {
    convert "$1" -crop 300x45+712+252 +repage -fx '(r>0.8&&g>0.8&&b>0.8)?1:0' -format '%[fx:round(mean*w*h)]' info:
}
echo "== --fast: a generation per frame"
if ZELVANE_SEED=4 "$zelvane" --record fast.mp4 --frames 3 --fast 2> err.txt &&
    ZELVANE_SEED=4 "$zelvane" --record slow.mp4 --frames 3 2>> err.txt; then
    ffmpeg -v error -sseof -0.02 -i fast.mp4 -frames:v 1 fast.png
    ffmpeg -v error -sseof -0.02 -i slow.mp4 -frames:v 1 slow.png
    fast=$(list_text fast.png)
    slow=$(list_text slow.png)
    [ "$fast" -gt 50 ] && [ "$slow" -eq 0 ] && pass "after 3 fast frames generations are listed ($fast text pixels; $slow without --fast)" ||
        fail "fast frames list $fast text pixels, ordinary ones $slow"
else
    fail "--fast: $(cat err.txt)"
fi

echo "== the container the extension names"
# extension|ffprobe's format name|codec
for row in "mp4|mov,mp4,m4a,3gp,3g2,mj2|h264" "mkv|matroska,webm|h264" "webm|matroska,webm|vp9" "gif|gif|gif" \
    "MKV|matroska,webm|h264"; do
    IFS='|' read -r extension format codec <<< "$row"
    if "$zelvane" run.json --record "container.$extension" --frames 6 2> err.txt; then
        got=$(ffprobe -v error -show_entries format=format_name:stream=codec_name -of default=nw=1:nk=1 "container.$extension" | sort | tr '\n' ' ')
        expected=$(printf '%s\n' "$format" "$codec" | sort | tr '\n' ' ')
        [ "$got" = "$expected" ] && pass ".$extension: $format, $codec" || fail ".$extension: ffprobe says $got, expected $expected"
    else
        fail ".$extension: status $?: $(cat err.txt)"
    fi
    rm -f "container.$extension"
done

echo "== what stands at the movie's path"
# A fifo with a reader gets the movie and stays a fifo; a link is followed
# to its file, which becomes the movie, and stays a link.
mkfifo read.mp4
cat read.mp4 > from-fifo.mp4 &
reader=$!
if "$zelvane" run.json --record read.mp4 --frames 3 2> err.txt; then
    wait "$reader"
    [ -p read.mp4 ] && [ "$(probe from-fifo.mp4)" = "h264 1200 1200 3 60/1" ] &&
        pass "a fifo is written into, not replaced" || fail "a fifo: $(ls -l read.mp4), read $(probe from-fifo.mp4)"
else
    fail "a fifo with a reader: status $?: $(cat err.txt)"
    kill "$reader" 2> /dev/null
fi
echo "not a movie" > target.mp4
ln -s target.mp4 link.mp4
if "$zelvane" run.json --record link.mp4 --frames 3 2> err.txt; then
    [ -L link.mp4 ] && [ "$(readlink link.mp4)" = target.mp4 ] && [ "$(probe target.mp4)" = "h264 1200 1200 3 60/1" ] &&
        pass "a link is followed to its file, and stays" || fail "a link: $(ls -l link.mp4 target.mp4)"
else
    fail "a link: status $?: $(cat err.txt)"
fi
rm -f read.mp4 from-fifo.mp4 link.mp4 target.mp4

echo "== refusals"
mkdir -p folder
printf '{"format": "zelvane-run", "version": 2}' > bad.json
# refuse STATUS TEXT FOLDER ARGS...: the status, TEXT on standard error, and
# no movie or temporary file left in FOLDER.
runner=("$zelvane")
refuse() {
    local status=$1 text=$2 folder=$3
    shift 3
    timeout 60 "${runner[@]}" "$@" > out.txt 2> err.txt
    local got=$?
    if [ "$got" = "$status" ] && grep -qF -- "$text" err.txt && nothing_left "$folder"; then
        pass "zelvane $*: status $got, $(head -1 err.txt)"
    else
        fail "zelvane $*: status $got (expected $status), stderr: $(cat err.txt), left: $(ls -A "$folder")"
    fi
}
rm -f first.mp4 second.mp4 fast.mp4 slow.mp4
refuse 1 "cannot write the movie no/such/folder/out.mp4: no/such/folder: cannot write: No such file or directory" . \
    run.json --record no/such/folder/out.mp4 --frames 5
refuse 1 "cannot write the movie folder: it is a folder" folder run.json --record folder --frames 5
refuse 2 "--frames 0: not a whole number from 1 to" . run.json --record out.mp4 --frames 0
refuse 2 "--frames -3: not a whole number" . run.json --record out.mp4 --frames -3
refuse 2 "--record needs --frames N" . run.json --record out.mp4
refuse 2 "--record out.avi: the movie's name must end in .mp4, .mkv, .webm or .gif" . run.json --record out.avi --frames 5
refuse 2 "--record out: the movie's name must end in .mp4, .mkv, .webm or .gif" . run.json --record out --frames 5
refuse 2 "--record .mp4: the movie's name must end in" . run.json --record .mp4 --frames 5
[ ! -e out.avi ] && [ ! -e out ] && [ ! -e .mp4 ] && pass "no file made for a refused name" || fail "a refused name made a file: $(ls -A)"
mkfifo nobody.mkv
refuse 1 "cannot write the movie nobody.mkv: a fifo with no reader" . run.json --record nobody.mkv --frames 5
[ -p nobody.mkv ] && pass "the fifo with no reader stays a fifo" || fail "nobody.mkv: $(ls -l nobody.mkv)"
rm -f nobody.mkv
refuse 2 "--fast goes with --record" . --fast
refuse 1 "cannot start on the run bad.json" . bad.json --record out.mp4 --frames 5
runner=(env PATH=/nonexistent "$zelvane")
refuse 1 "ffmpeg was not found (install the Debian package ffmpeg)" . run.json --record out.mp4 --frames 5
runner=("$zelvane")

echo "== SIGTERM before the last frame"
"$zelvane" run.json --record long.mp4 --frames 100000 2> err.txt &
pid=$!
# Stopped once frames are being encoded: its temporary file has grown.
for _ in $(seq 600); do [ -n "$(find . -maxdepth 1 -name '.zelvane-*' -size +0 -print -quit)" ] && break; sleep 0.05; done
kill -TERM "$pid"
wait "$pid"
status=$?
if [ "$status" = 1 ] && grep -qF "stopped by a signal after" err.txt && nothing_left .; then
    pass "SIGTERM: status 1, $(cat err.txt), nothing left"
else
    fail "SIGTERM: status $status, $(cat err.txt), left: $(ls -A)"
fi

echo "== a stopped encoder"
# ffmpeg stopped (SIGSTOP) while it takes frames, and again while it
# finishes the movie: the render gives up on it after its deadline, kills
# it, says so and leaves nothing; it is waited for, not timed.
for when in frames finish; do
    frames=100000
    [ "$when" = finish ] && frames=2
    "$zelvane" run.json --record stalled.mp4 --frames "$frames" 2> err.txt &
    pid=$!
    encoder=""
    for _ in $(seq 1200); do
        encoder=$(pgrep -P "$pid" -x ffmpeg)
        [ -n "$encoder" ] && [ "$when" = finish ] && break
        [ -n "$encoder" ] && [ -n "$(find . -maxdepth 1 -name '.zelvane-*' -size +0 -print -quit)" ] && break
        sleep 0.05
    done
    if [ -z "$encoder" ]; then
        fail "$when: no ffmpeg under the render"
        kill -KILL "$pid" 2> /dev/null
        wait "$pid"
        continue
    fi
    kill -STOP "$encoder"
    # The render must end on its own; 120 s is only the point of giving up.
    for _ in $(seq 2400); do kill -0 "$pid" 2> /dev/null || break; sleep 0.05; done
    if kill -0 "$pid" 2> /dev/null; then
        fail "$when: a stopped ffmpeg kept the render waiting"
        kill -CONT "$encoder" 2> /dev/null
        kill -KILL "$pid" 2> /dev/null
    fi
    wait "$pid"
    status=$?
    gone=yes
    kill -0 "$encoder" 2> /dev/null && gone=no
    kill -CONT "$encoder" 2> /dev/null
    # With 2 frames ffmpeg may have taken both before it stopped; then the
    # finish waits for it and gives up on it.
    if [ "$status" = 1 ] && grep -qF "ffmpeg took no frames for 5 seconds and was stopped" err.txt && [ "$gone" = yes ] &&
        nothing_left .; then
        pass "$when: a stopped ffmpeg: status 1, $(cat err.txt)"
    else
        fail "$when: a stopped ffmpeg: status $status, ffmpeg gone: $gone, $(cat err.txt), left: $(ls -A)"
    fi
done

[ "$failed" = 0 ] && echo "all checks passed"
exit "$failed"
