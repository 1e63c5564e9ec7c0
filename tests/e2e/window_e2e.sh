#!/usr/bin/env bash
# The window program as a person uses it, on a virtual X display: what needs
# a real window, a real keyboard and the screen's pixels. Its window, a
# screenshot of the world and the dashboard, Space and F from the keyboard,
# the fitness plot with its band and the diversity plot scrolled to with the
# wheel, crisp labels, the camera (wheel zoom around the pointer, a pan drag,
# Home, L, G, C), the help's hint, runs saved with Ctrl+S and continued
# by the trainer and by the window, the Experiment (E) and Open (O) windows
# and typing into a field, movies with V, Esc, and starts without
# the music file, without saves/, without an audio device, on a small
# display and without a usable display. What the keys do to the world and
# the dashboard (A, H, P, N, Tab, I, clicks, the file keys) is tested in
# scripted frames without a window (window_frames_test.cpp).
# Every wait is for a condition, with a deadline.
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

# The fitness plot's lines in the part of its plot area right of the legend,
# once the Graphs window is scrolled to its end (the fitness plot's lower
# part, under the title bar, above the diversity plot): pixels of the
# average's blue (76, 114, 176) and of the best's orange (221, 132, 82),
# blended with the dark plot area at the lines' soft edges. Prints "blue
# orange".
fitness_line_pixels() {
    local region=300x70+860+25
    echo "$(count_pixels "$1" $region '(b>0.43&&b>r+0.2&&g>r)?1:0') $(count_pixels "$1" $region '(r>0.47&&r>g+0.15&&g>b)?1:0')"
}

# World label pixels below the dashboard: exactly the fitness labels' yellow
# (253, 249, 0), and half-tones between it and the background, which crisp
# labels do not have. Prints "exact halftones".
label_pixels() {
    local world=1200x880+0+320
    echo "$(count_pixels "$1" $world '(abs(r-0.99216)<0.002&&abs(g-0.97647)<0.002&&b<0.002)?1:0')" \
         "$(count_pixels "$1" $world 'tt=(0.77647-b)/0.77647; (tt>0.1&&tt<0.9&&abs(r-(0.54510+tt*0.44706))<0.025&&abs(g-(0.71373+tt*0.26275))<0.025)?1:0')"
}

# True when two screenshots agree in a region, pixel for pixel.
same_region() {
    convert "$1" -crop "$3" +repage "$work/region-a.png"
    convert "$2" -crop "$3" +repage "$work/region-b.png"
    compare -metric AE "$work/region-a.png" "$work/region-b.png" null: 2> /dev/null
}

# True when colour $1 is the background under a panel darker than the
# dashboard windows: every channel darker than the background's, not black.
under_panel() {
    local r g b
    IFS=, read -r r g b <<< "$1"
    [ "$r" -lt 139 ] && [ "$g" -lt 182 ] && [ "$b" -lt 198 ] && [ $((r + g + b)) -gt 60 ]
}

# The help's hint "H: help" in the bottom-left corner, and where the help
# panel shows.
hint=50x15+15+1168
panel=400x300+20+860

# Where a still world shows that it is still: the Statistics lines, the
# output plot and the world itself.
stats_region=250x100+5+48
plot_region=420x100+720+75
world_region=1200x880+0+320
still() { same_region "$1" "$2" $stats_region && same_region "$1" "$2" $plot_region && same_region "$1" "$2" $world_region; }

# Polls pairs of screenshots half a second apart until they agree, up to
# 20 s: the world stands still. The later shot is left in $1.
wait_still() {
    local file=$1
    for _ in $(seq 40); do
        shot "$file.a.png"
        sleep 0.5
        shot "$file"
        still "$file.a.png" "$file" && return 0
    done
    return 1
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

    # Under the sanitizers frames are too slow for the wheel and the pointer
    # to reach the Graphs window together, so the plots are looked at in
    # the ordinary build only.
    if [ -n "${ZELVANE_SANITIZED:-}" ]; then
        echo "skipped under the sanitizers: the fitness and diversity plots"
    else
        # The Graphs window scrolls down to the fitness plot under its last
        # heading. ImGui follows the pointer once it has been clicked into the
        # window (on the world, which ignores clicks); the pointer then leaves
        # the plot, so that no readout covers it.
        # The pointer stays on the window's scroll bar, where no plot shows a
        # readout, until the screenshot: a slow frame then sees the wheel and
        # the pointer together.
        xdotool mousemove --window "$wid" 600 1000 click 1
        xdotool mousemove --window "$wid" 1192 150
        for _ in $(seq 30); do xdotool click 5; done
        found=""
        # A slow (sanitizer) build may take a while to end the generations that
        # the diversity plot needs for a line; fast mode runs on meanwhile.
        for _ in $(seq 90); do
            shot "$run/fitness.png"
            read -r blue orange <<< "$(fitness_line_pixels "$run/fitness.png")"
            red=$(count_pixels "$run/fitness.png" 300x55+860+185 '(r>0.55&&r>g+0.25&&r>b+0.25)?1:0')
            if [ "$blue" -ge 15 ] && [ "$orange" -ge 15 ] && [ "$red" -ge 15 ]; then found=yes; break; fi
            sleep 0.5
        done
        [ -n "$found" ] && pass "fitness plot: average and best lines under its heading ($blue blue, $orange orange pixels)" ||
            fail "fitness plot: lines missing ($blue blue, $orange orange pixels)"
        # The median and its 10-90 % band in green (85, 168, 104), faded for the
        # band, in the same place; the diversity plot's red line (196, 78, 82)
        # under it.
        green=$(count_pixels "$run/fitness.png" 300x70+860+25 '(g>0.35&&g>r+0.12&&g>b+0.1)?1:0')
        [ "$green" -ge 15 ] && pass "fitness plot: the median and the 10-90 % band ($green green pixels)" ||
            fail "fitness plot: no median or band ($green green pixels)"
        [ "$red" -ge 15 ] && pass "diversity plot: its line under the fitness plot ($red red pixels)" ||
            fail "diversity plot: no line ($red red pixels)"
        # Back to the top, as the checks below expect it.
        xdotool mousemove --window "$wid" 1192 150
        for _ in $(seq 30); do xdotool click 4; done
        xdotool mousemove 1279 1279
    fi

    xdotool key space f
    n=$(wait_list empty "$run/reset.png") && pass "F: the reset empties the list" ||
        fail "F: list not emptied ($n)"

    # Right after the reset no animal is an elite, so no yellow ring: every
    # yellow pixel is a fitness label's, and crisp labels have no half-tones
    # (the few there are belong to pellets whose colours happen to lie
    # between the background and yellow).
    read -r exact halftones <<< "$(label_pixels "$run/reset.png")"
    if [ "$exact" -ge 300 ] && [ $((halftones * 20)) -lt "$exact" ]; then
        pass "labels are crisp ($exact pixels exactly yellow, $halftones half-tones)"
    else
        fail "labels are not crisp ($exact pixels exactly yellow, $halftones half-tones)"
    fi

    # The hint "H: help" in the bottom-left corner, where the help shows.
    read -r colour _ <<< "$(dominant "$run/start.png" $hint | tr '\n' ' ')"
    under_panel "$colour" && pass "hint \"H: help\" at start ($colour)" || fail "no hint at start ($colour)"

    xdotool key Escape
    wait_exit
    [ "$status" = 0 ] && pass "Esc: exit status 0" || fail "Esc: exit status $status"
    [ -f "$run/imgui.ini" ] && pass "imgui.ini written in the working folder" || fail "no imgui.ini"
fi

# The Experiment and the Open windows over the world, nearly opaque: a
# region where only they show, and the Paused badge's red.
lab_region=300x100+400+800
paused_pixels() { count_pixels "$1" 30x10+540+215 '(r>0.55&&g<0.35&&b<0.35)?1:0'; }
lab_shown() {  # true when the region is dark, as under a lab window
    local colour r g b
    read -r colour _ <<< "$(dominant "$1" $lab_region | tr '\n' ' ')"
    IFS=, read -r r g b <<< "$colour"
    [ "$r" -lt 60 ] && [ "$g" -lt 60 ] && [ "$b" -lt 60 ]
}
# Polls screenshots into $2 until `$1 <shot>` holds, up to 30 s.
wait_shot() {
    local _
    for _ in $(seq 60); do
        shot "$2"
        "$1" "$2" && return 0
        sleep 0.5
    done
    return 1
}
lab_hidden() { ! lab_shown "$1"; }
paused() { [ "$(paused_pixels "$1")" -ge 100 ]; }
# Light text typed into the Experiment window's name field.
name_typed() { [ "$(count_pixels "$1" 200x14+312+1001 '(r>0.8&&g>0.8&&b>0.8)?1:0')" -ge 20 ]; }

echo "== the Experiment and Open windows from the keyboard"
run=$work/lab
mkdir -p "$run/experiments"
if start "$run" SDL_AUDIODRIVER=dummy; then
    xdotool key e
    wait_shot lab_shown "$run/experiment.png" && pass "E: the Experiment window shows" ||
        fail "E: no Experiment window"
    # Keys typed into a field are text, not commands: F and P neither reset
    # nor pause.
    xdotool mousemove --window "$wid" 420 1008 click 1
    xdotool mousemove 1279 1279
    xdotool type --delay 80 "fp"
    wait_shot name_typed "$run/typed.png" && pass "typed into the name field" || fail "no text in the name field"
    paused "$run/typed.png" && fail "P typed into a field paused the world" || pass "P typed into a field is text"
    # Esc leaves the field, not the program; then the keys act again, with
    # the window open as well.
    xdotool key Escape
    kill -0 "$app_pid" 2>/dev/null && pass "Esc in a field keeps the program" || fail "Esc in a field ended the program"
    xdotool key e
    wait_shot lab_hidden "$run/hidden.png" && pass "after Esc, E hides the window" || fail "E: the window stays"
    xdotool key e
    wait_shot lab_shown "$run/again.png" && pass "E shows it again" || fail "E: no window again"
    xdotool key p
    wait_shot paused "$run/paused.png" && pass "P pauses with the window open" || fail "P did not pause"
    xdotool key o
    wait_shot lab_shown "$run/open.png" && pass "O: the Open window shows" || fail "O: no Open window"
    xdotool key Escape
    wait_exit
    [ "$status" = 0 ] && pass "Esc: exit status 0" || fail "Esc: exit status $status"
    [ -e "$run/experiments/fp.toml" ] && fail "a file saved unasked" || pass "nothing saved unasked"
fi

# Light text in the File Settings window: its lines.
settings_text() { count_pixels "$1" 280x150+410+25 '(r>0.8&&g>0.8&&b>0.8)?1:0'; }

# Run files are named from the local time, with a counter from the second
# save in a minute.
run_name='^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}\.[0-9]{2}( [0-9]+)?\.json$'

# Waits up to 30 s for folder $1 to hold $2 run files (a file being written
# is a temporary one of another name); prints their names.
wait_runs() {
    local folder=$1 count=$2
    for _ in $(seq 300); do
        [ -d "$folder" ] && [ "$(ls -A "$folder" | grep -cE "$run_name")" -ge "$count" ] && break
        sleep 0.1
    done
    ls -A "$folder" 2>/dev/null | grep -E "$run_name"
}

# Movies are named as run files are, with .mp4.
movie_name='^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}\.[0-9]{2}( [0-9]+)?\.mp4$'

# Waits up to 30 s for folder $1 to hold $2 files whose names match $3;
# prints their names.
wait_files() {
    local folder=$1 count=$2 pattern=$3
    for _ in $(seq 300); do
        [ -d "$folder" ] && [ "$(ls -A "$folder" | grep -cE "$pattern")" -ge "$count" ] && break
        sleep 0.1
    done
    ls -A "$folder" 2>/dev/null | grep -E "$pattern"
}

# What ffprobe finds in a movie: "codec width height frames".
probe_movie() {
    ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=codec_name,width,height,nb_read_frames \
        -of csv=p=0 "$1" | tr ',' ' '
}

# Pixels of region $2 of screenshot $1 within $4 of colour $3, counted by
# colour replacement, much faster than an expression per pixel.
colour_pixels() {
    convert "$1" -crop "$2" +repage -fuzz "$4" -fill black +opaque "$3" -fill white -opaque "$3" \
        -format '%[fx:round(mean*w*h)]' info:
}
# Red pixels of the REC badge ((210, 30, 30)) in the bottom-right corner.
rec_badge() { colour_pixels "$1" 60x40+1135+1155 'rgb(210,30,30)' 10%; }
# The dark box of a message line over the world's background, left of it.
message_box() { colour_pixels "$1" 500x20+680+1166 'rgb(35,46,50)' 8%; }
# Waits for the count `$1` of screenshot $2 to be above (more) or at most
# (less) $4, taking at most $5 screenshots (40) half a second apart:
# `wait_count rec_badge shot.png more 300`. Prints the last count.
wait_count() {
    local measure=$1 file=$2 way=$3 limit=$4 tries=${5:-40} n=0
    for _ in $(seq "$tries"); do
        shot "$file"
        n=$($measure "$file")
        if [ "$way" = more ] && [ "$n" -gt "$limit" ]; then break; fi
        if [ "$way" = less ] && [ "$n" -le "$limit" ]; then break; fi
        sleep 0.5
    done
    echo "$n"
}
echo "== the camera: the wheel, a drag, Home, L, G and C on a paused world"
run=$work/camera
mkdir -p "$run"
# The world's border (30, 50, 60), drawn just outside its edges.
border_pixels() { colour_pixels "$1" "$2" 'rgb(30,50,60)' 10%; }
# Where the left and the bottom edge of the world lie after two notches down
# at (600, 800): 0.64 times as large around the pointer, from x = 216 and
# to y = 1056, the border 3 pixels outside.
left_edge() { border_pixels "$1" 12x400+207+450; }
bottom_edge() { border_pixels "$1" 300x12+450+1053; }
# The same left edge after the drag right: anywhere from 20 to 100 pixels on.
dragged_edge() { border_pixels "$1" 90x400+233+450; }
# Exactly yellow pixels of the fitness labels in the world (no elite ring
# yet at the start).
yellow_pixels() { colour_pixels "$1" 1200x880+0+320 'rgb(253,249,0)' 1%; }
# White pixels of the chosen animal's ring at the centre of the picture.
centre_ring() { colour_pixels "$1" 60x60+570+570 'rgb(255,255,255)' 3%; }
# Waits for the world region of screenshot $1 to equal that of $2 again.
wait_same_world() {
    for _ in $(seq 40); do
        shot "$1"
        same_region "$1" "$2" $world_region && return 0
        sleep 0.5
    done
    return 1
}
if start "$run" SDL_AUDIODRIVER=dummy; then
    xdotool key p
    wait_still "$run/home.png" || fail "camera: the paused world did not stand still"
    n=$(left_edge "$run/home.png")
    [ "$n" -lt 50 ] && pass "camera: no border where it shows zoomed out ($n pixels)" ||
        fail "camera: $n border pixels in the default view"

    xdotool mousemove --window "$wid" 600 800
    xdotool click 5 click 5
    n=$(wait_count left_edge "$run/zoomed.png" more 300)
    b=$(bottom_edge "$run/zoomed.png")
    if [ "$n" -gt 300 ] && [ "$b" -gt 200 ]; then
        pass "camera: the wheel zooms out around the pointer (the world's edges at x 213, y 1059: $n, $b pixels)"
    else
        fail "camera: after two notches down the world's edges are not where they belong ($n, $b pixels)"
    fi

    # A right-button drag to the right and down pans the world with it.
    xdotool mousedown 3
    for step in $(seq 20); do xdotool mousemove --window "$wid" $((600 + step * 5)) $((800 + step * 2)); done
    xdotool mouseup 3
    n=$(wait_count dragged_edge "$run/panned.png" more 300)
    left=$(left_edge "$run/panned.png")
    [ "$n" -gt 300 ] && [ "$left" -lt 50 ] && pass "camera: a right drag pans ($n border pixels further right)" ||
        fail "camera: the right drag did not pan ($n pixels on, $left where it was)"
    xdotool mousemove 1279 1279

    xdotool key Home
    wait_same_world "$run/back.png" "$run/home.png" && pass "camera: Home brings back the default picture, pixel for pixel" ||
        fail "camera: Home left another picture"

    before=$(yellow_pixels "$run/home.png")
    xdotool key l
    n=$(wait_count yellow_pixels "$run/unlabelled.png" less $((before / 10)))
    [ "$before" -gt 300 ] && [ "$n" -le $((before / 10)) ] && pass "camera: L hides the labels ($before -> $n yellow pixels)" ||
        fail "camera: L left the labels ($before -> $n yellow pixels)"
    xdotool key l
    wait_same_world "$run/relabelled.png" "$run/home.png" && pass "camera: L again shows them as before" ||
        fail "camera: L again did not bring the labels back"

    xdotool key g
    found=""
    for _ in $(seq 40); do
        shot "$run/evolution.png"
        read -r colour _ <<< "$(dominant "$run/evolution.png" 200x60+520+420 | tr '\n' ' ')"
        # The window's dark, nearly opaque background (or its plot area).
        IFS=, read -r r g b <<< "$colour"
        [ $((r + g + b)) -lt 150 ] && { found=yes; break; }
        sleep 0.5
    done
    [ -n "$found" ] && pass "camera: G shows the Evolution window ($colour)" || fail "camera: no Evolution window ($colour)"
    xdotool key g
    wait_same_world "$run/noevolution.png" "$run/home.png" && pass "camera: G again hides it" ||
        fail "camera: G again left the Evolution window"

    # Tab chooses an animal; C brings it, with its ring, to the centre.
    xdotool key Tab c
    n=$(wait_count centre_ring "$run/followed.png" more 30)
    [ "$n" -gt 30 ] && pass "camera: C centres the chosen animal ($n ring pixels at the centre)" ||
        fail "camera: C did not centre the chosen animal ($n ring pixels)"
    xdotool key c Home Escape
    wait_exit
    [ "$status" = 0 ] && pass "camera: exit status 0" || fail "camera: exit status $status"
fi

echo "== runs: Ctrl+S, the trainer continues them, the window starts on them"
run=$work/runs
mkdir -p "$run"
if start "$run" SDL_AUDIODRIVER=dummy; then
    # Some ended generations in fast mode, then the Momentum model at normal
    # speed, so the run has a history and a model of its own.
    xdotool key space
    n=$(wait_list rows "$run/fast.png") || fail "runs: no generation ended in fast mode ($n)"
    # Space and R act in the frame that reads them; H, sent after them, shows
    # the help in that frame or a later one. Once the help shows, the run is
    # in the Momentum model at normal speed, however slow the frames are.
    xdotool key space r h
    found=""
    for _ in $(seq 120); do
        shot "$run/toggled.png"
        read -r colour _ <<< "$(dominant "$run/toggled.png" $panel | tr '\n' ' ')"
        under_panel "$colour" && { found=yes; break; }
        sleep 0.5
    done
    [ -n "$found" ] || fail "runs: no frame came after Space, R and H"
    shot "$run/before.png"
    xdotool key ctrl+s
    first=$(wait_runs "$run/runs" 1)
    shot "$run/saved.png"
    [ -n "$first" ] && pass "Ctrl+S: runs/$first" || fail "Ctrl+S: no run file in runs/"
    # "Run saved" and the file's name under the settings, for some 2 s.
    before=$(settings_text "$run/before.png")
    after=$(settings_text "$run/saved.png")
    [ "$after" -gt $((before * 3 / 2)) ] && pass "Ctrl+S: File Settings says so ($before -> $after text pixels)" ||
        fail "Ctrl+S: File Settings unchanged ($before -> $after text pixels)"
    xdotool key ctrl+s
    names=$(wait_runs "$run/runs" 2)
    [ "$(echo "$names" | wc -l)" = 2 ] && pass "Ctrl+S again: a second file ($(echo "$names" | tr '\n' '|'))" ||
        fail "Ctrl+S again: runs/ holds '$names'"
    # V records the window into movies/, with a red REC badge in the
    # bottom-right corner that stays out of the movie; V again finishes the
    # movie, and so does Esc a second one.
    xdotool key v
    n=$(wait_count rec_badge "$run/recording.png" more 300)
    [ "$n" -gt 300 ] && pass "V: the REC badge shows ($n red pixels)" || fail "V: no REC badge ($n red pixels)"
    xdotool key v
    movie=$(wait_files "$run/movies" 1 "$movie_name")
    if [ -n "$movie" ]; then
        read -r codec width height frames <<< "$(probe_movie "$run/movies/$movie")"
        [ "$codec $width $height" = "h264 1200 1200" ] && [ "${frames:-0}" -ge 1 ] &&
            pass "V again: movies/$movie, $frames frames of 1200 x 1200 in H.264" ||
            fail "V again: movies/$movie is $codec, $width x $height, $frames frames"
        ffmpeg -v error -sseof -0.05 -i "$run/movies/$movie" -frames:v 1 "$run/movie-last.png"
        n=$(rec_badge "$run/movie-last.png")
        [ "$n" -lt 100 ] && pass "the badge is not in the movie ($n red pixels)" || fail "the badge is in the movie ($n red pixels)"
    else
        fail "V again: no movie in movies/: $(ls -A "$run/movies" 2>&1 | tr '\n' '|')"
    fi
    xdotool key v
    n=$(wait_count rec_badge "$run/recording-2.png" more 300)
    [ "$n" -gt 300 ] || fail "V a third time: no REC badge ($n red pixels)"
    xdotool key Escape
    wait_exit
    [ "$status" = 0 ] && pass "runs: exit status 0" || fail "runs: exit status $status"
    movies=$(ls -A "$run/movies" 2>/dev/null)
    second=$(echo "$movies" | grep -vxF "$movie")
    if [ "$(echo "$movies" | grep -cE "$movie_name")" = 2 ] && [ "$(echo "$movies" | wc -l)" = 2 ]; then
        read -r codec width height frames <<< "$(probe_movie "$run/movies/$second")"
        [ "$codec" = h264 ] && [ "${frames:-0}" -ge 1 ] && pass "Esc: the second movie is complete ($second, $frames frames)" ||
            fail "Esc: the second movie $second is $codec with $frames frames"
    else
        fail "Esc: movies/ holds $(echo "$movies" | tr '\n' '|')"
    fi
    [ "$(ls -A "$run/runs")" = "$names" ] && pass "runs/ holds the two runs and nothing else" ||
        fail "runs/ holds $(ls -A "$run/runs" | tr '\n' '|')"
    grep -q "failed" "$run/stderr" && fail "runs: $(cat "$run/stderr")"

    saved="$run/runs/$first"
    grep -q '"model":"Momentum","fastMode":false,' "$saved" && pass "the run file keeps the model" ||
        fail "the run file lacks the Momentum model: $(head -c 200 "$saved")"
    if "$trainer" --resume "$saved" --generations 3 > "$run/resumed.txt" 2> "$run/train.err"; then
        pass "the trainer resumes the window's run: $(head -1 "$run/resumed.txt")"
    else
        fail "the trainer refuses the window's run: $(cat "$run/train.err")"
    fi

    # The window on the saved run: its history shows at once, and a run it
    # saves a moment later continues as the first one does in the trainer.
    again=$work/again
    mkdir -p "$again"
    cp "$saved" "$again/start.json"
    args=(start.json)
    if start "$again" SDL_AUDIODRIVER=dummy; then
        xdotool key ctrl+s
        names=$(wait_runs "$again/runs" 1)
        shot "$again/start.png"
        n=$(list_text "$again/start.png")
        [ "$n" -gt 50 ] && pass "zelvane RUNFILE: the run's generations are listed ($n list pixels)" ||
            fail "zelvane RUNFILE: no generation listed ($n)"
        xdotool key Escape
        wait_exit
        [ "$status" = 0 ] && pass "zelvane RUNFILE: exit status 0" || fail "zelvane RUNFILE: exit status $status"
        later="$again/runs/$(echo "$names" | head -1)"
        if "$trainer" --resume "$later" --generations 2 > "$again/resumed.txt" 2> "$again/train.err" &&
            [ "$(grep -cFx -f "$again/resumed.txt" "$run/resumed.txt")" = 2 ]; then
            pass "zelvane RUNFILE: continues the saved run ($(tr '\n' '|' < "$again/resumed.txt"))"
        else
            fail "zelvane RUNFILE: another run: $(cat "$again/resumed.txt" "$again/train.err") vs $(cat "$run/resumed.txt")"
        fi
    fi

    # A bad run file: the program says why on standard error and exits with
    # status 1 before any window opens, rather than starting a new run.
    bad=$work/badrun
    mkdir -p "$bad"
    sed 's/"weights":\[[^,]*,/"weights":["x",/' "$saved" > "$bad/bad.json"
    (cd "$bad" && SDL_AUDIODRIVER=dummy timeout 20 "$program" bad.json > stdout 2> stderr)
    status=$?
    [ "$status" = 1 ] && pass "bad run file: exit status 1" || fail "bad run file: exit status $status"
    reason="zelvane: cannot start on the run bad.json: animals[0].network.weights[0]: not a number (a string)"
    [ "$(cat "$bad/stderr")" = "$reason" ] && pass "bad run file: says why, in one line" ||
        fail "bad run file: $(cat "$bad/stderr")"
    args=()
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

echo "== V without ffmpeg"
run=$work/noffmpeg
mkdir -p "$run"
if start "$run" SDL_AUDIODRIVER=dummy PATH=/nonexistent; then
    xdotool key v
    for _ in $(seq 100); do grep -q "cannot record" "$run/stderr" && break; sleep 0.2; done
    said=$(grep "cannot record" "$run/stderr")
    [ "$said" = "Zelvane: cannot record: ffmpeg was not found (install the Debian package ffmpeg); nothing was recorded" ] &&
        pass "V without ffmpeg: says so in one line" || fail "V without ffmpeg: $(cat "$run/stderr")"
    # The same line in a dark box over the bottom-right corner of the world.
    n=$(wait_count message_box "$run/message.png" more 2000)
    [ "$n" -gt 2000 ] && pass "V without ffmpeg: the window shows the line ($n dark pixels)" ||
        fail "V without ffmpeg: no line in the window ($n dark pixels)"
    xdotool key Escape
    wait_exit
    [ "$status" = 0 ] && pass "V without ffmpeg: exit status 0" || fail "V without ffmpeg: exit status $status"
    [ ! -e "$run/movies" ] && pass "V without ffmpeg: nothing recorded" || fail "movies/ holds $(ls -A "$run/movies")"
fi

echo "== V with a stopped ffmpeg"
# ffmpeg stopped (SIGSTOP) while V records: after its deadline it is killed,
# the recording ends with a message, and the window answers Esc again. The
# line is waited for, not timed.
run=$work/stalled
mkdir -p "$run"
if start "$run" SDL_AUDIODRIVER=dummy; then
    xdotool key v
    encoder=""
    for _ in $(seq 200); do encoder=$(pgrep -P "$app_pid" -x ffmpeg) && break; sleep 0.1; done
    if [ -n "$encoder" ]; then
        kill -STOP "$encoder"
        for _ in $(seq 1200); do grep -q "recording failed" "$run/stderr" && break; sleep 0.1; done
        said=$(grep "recording failed" "$run/stderr")
        [ "$said" = "Zelvane: recording failed (ffmpeg took no frames for 5 seconds and was stopped); no movie written" ] &&
            pass "V with a stopped ffmpeg: says so in one line" || fail "V with a stopped ffmpeg: $(cat "$run/stderr")"
        kill -0 "$encoder" 2> /dev/null && fail "V with a stopped ffmpeg: ffmpeg still there" ||
            pass "V with a stopped ffmpeg: ffmpeg is gone"
        kill -CONT "$encoder" 2> /dev/null
    else
        fail "V with a stopped ffmpeg: no ffmpeg under the window"
    fi
    xdotool key Escape
    wait_exit
    [ "$status" = 0 ] && pass "V with a stopped ffmpeg: Esc ends the window, status 0" ||
        fail "V with a stopped ffmpeg: exit status $status"
    [ -z "$(find "$run" -name '*.mp4' -print -quit)" ] && pass "V with a stopped ffmpeg: no movie left" ||
        fail "V with a stopped ffmpeg: left $(ls -A "$run/movies")"
fi

echo "== without the music file"
mkdir -p "$work/silent/saves"
check_degraded_start "$work/silent" dummy "no music" "(16432).mp3"

echo "== without saves/ and without an audio device"
mkdir -p "$work/bare"
cp "$music" "$work/bare/(16432).mp3"
check_degraded_start "$work/bare" no-such-driver "no saves" "no audio device"

echo "== a display smaller than the window"
# A 1000 x 900 screen: the window shows the whole picture at 3/4 size, and
# the mouse still reaches the dashboard and the animals where they are drawn.
start_xvfb 1000x900x24
run=$work/small
mkdir -p "$run"
if start "$run" SDL_AUDIODRIVER=dummy; then
    shot "$run/start.png"
    size=$(identify -format '%wx%h' "$run/start.png")
    [ "$size" = 900x900 ] && pass "small screen: the window is $size" || fail "small screen: the window is $size"
    # The Graphs window at 3/4 of where the picture has it (1040+245).
    graphs=97x37+780+184
    read -r colour _ <<< "$(dominant "$run/start.png" $graphs | tr '\n' ' ')"
    over_background "$colour" && pass "small screen: the Graphs window in place, scaled ($colour)" ||
        fail "small screen: no Graphs window at 3/4 of its place ($colour)"
    # Its collapse arrow, at picture pixel (710, 9), under window pixel (533, 7).
    xdotool mousemove --window "$wid" 533 7 click 1
    xdotool mousemove 1279 1279
    found=""
    for _ in $(seq 40); do
        shot "$run/collapsed.png"
        read -r colour _ <<< "$(dominant "$run/collapsed.png" $graphs | tr '\n' ' ')"
        [ "$colour" = "$background" ] && { found=yes; break; }
        sleep 0.5
    done
    [ -n "$found" ] && pass "small screen: a click on the Graphs window's arrow collapses it" ||
        fail "small screen: the Graphs window did not collapse ($colour)"
    # A click on an animal, at 3/4 of where the saved run places it, chooses
    # it: its ring and its line to the pellet, white blended by the scaling.
    xdotool key p
    wait_still "$run/paused.png" || fail "small screen: P did not pause"
    bright() { colour_pixels "$1" 525x420+0+248 white 12%; }
    none=$(bright "$run/paused.png")
    xdotool key ctrl+s
    saved=$(wait_runs "$run/runs" 1)
    place=$(python3 -c 'import json, sys
run = json.load(open(sys.argv[1]))
for a in run["animals"]:
    if a["alive"] and 10 < a["position"][0] < 690 and 340 < a["position"][1] < 880:
        print(round(a["position"][0] * 0.75), round(a["position"][1] * 0.75)); break' "$run/runs/$saved" 2> /dev/null)
    if [ -n "$place" ]; then
        read -r x y <<< "$place"
        xdotool mousemove --window "$wid" "$x" "$y" click 1
        xdotool mousemove 1279 1279
        n=$(wait_count bright "$run/clicked.png" more $((none + 25)))
        [ "$n" -gt $((none + 25)) ] && pass "small screen: a click at ($x, $y) chooses the animal drawn there ($none -> $n light pixels)" ||
            fail "small screen: a click at ($x, $y) chose nothing ($none -> $n light pixels)"
    else
        fail "small screen: no living animal in the saved run ${saved:-(none saved)}"
    fi
    # A movie of the scaled window has the whole picture's size.
    xdotool key v
    for _ in $(seq 200); do
        [ -n "$(find "$run/movies" -maxdepth 1 -name '.zelvane-*' -size +0 -print -quit 2>/dev/null)" ] && break
        sleep 0.1
    done
    xdotool key v
    movie=$(wait_files "$run/movies" 1 "$movie_name")
    read -r codec width height frames <<< "$(probe_movie "$run/movies/$movie" 2>/dev/null)"
    [ "$width x $height" = "1200 x 1200" ] && pass "small screen: the movie is 1200 x 1200 ($frames frames)" ||
        fail "small screen: the movie ${movie:-(none)} is $width x $height"
    xdotool key Escape
    wait_exit
    [ "$status" = 0 ] && pass "small screen: exit status 0" || fail "small screen: exit status $status"
fi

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
