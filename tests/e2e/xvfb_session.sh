# Sourced by the end-to-end tests of the window program: a temporary folder
# $work removed at exit, pass/fail counting, a virtual X display of our own,
# and starting and ending "$program" on it.
work=$(mktemp -d)
failures=0
xvfb_pids=()
app_pid=""

cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    local pid
    for pid in "${xvfb_pids[@]}"; do kill "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# A display of our own with a screen of $1 (WIDTHxHEIGHTxDEPTH), its number
# chosen by the server; DISPLAY names it from then on.
start_xvfb() {
    rm -f "$work/display"
    exec 3> "$work/display"
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp > "$work/xvfb.log" 2>&1 &
    xvfb_pids+=($!)
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    exec 3>&-
    [ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
    export DISPLAY=":$(cat "$work/display")"
}
start_xvfb 1280x1280x24

# Starts the program in working folder $1, standard error to $1/stderr, with
# the remaining arguments as environment settings and the array args (empty
# unless set) as its own arguments. Sets app_pid and wid.
args=()
start() {
    local dir=$1
    shift
    (cd "$dir" && exec env "$@" "$program" "${args[@]}" > "$dir/stdout" 2> "$dir/stderr") &
    app_pid=$!
    wid=$(timeout 20 xdotool search --sync --name '^Zelvane$' | head -1)
    if [ -z "$wid" ]; then
        fail "no window appeared in $dir"; cat "$dir/stderr"
        return 1
    fi
    # Until the first frame is drawn the window is black; a loaded machine
    # (or a sanitizer build) can take seconds to get there.
    local _
    for _ in $(seq 60); do
        import -window "$wid" "$dir/first-frame.png" 2> /dev/null &&
            [ "$(convert "$dir/first-frame.png" -format '%[fx:maxima]' info:)" != 0 ] && break
        sleep 0.5
    done
    # Keys go to the focused window (once it has the focus, not before);
    # the pointer waits outside it.
    xdotool windowfocus --sync "$wid"
    xdotool mousemove 1279 1279
}

# Waits up to 10 s for the program to end by itself; sets status to its exit
# status, or to "still running" (and then ends it).
wait_exit() {
    for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$app_pid" 2>/dev/null; then
        kill "$app_pid"; wait "$app_pid" 2>/dev/null
        status="still running"
    else
        wait "$app_pid"; status=$?
    fi
    app_pid=""
}
