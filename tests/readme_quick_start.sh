#!/usr/bin/env bash
# The README's trainer example, command by command, as a new user types it
# right after scripts/run: every "$ build/zelvane-train ..." line runs and
# prints exactly the lines the README shows under it; every "$ scripts/run
# ..." line goes through scripts/run to the window program, which finds the
# files it names from the folder the user stands in (with no display it then
# stops, after reading them, with status 1).
#   readme_quick_start.sh <source dir> <build dir> <window ON|OFF>
set -uo pipefail
source_dir=$1
build_dir=$2
window=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# The example's code blocks: commands start with "$ ", the lines under one
# are what it prints.
sed -n '/^### A trainer example/,/^### /p' "$source_dir/README.md" |
    awk '/^```/ { inside = !inside; next } inside' > example.txt
grep -q '^\$ build/zelvane-train' example.txt || fail "the README's trainer example has no trainer command"

# Runs one command line (no shell: words split at blanks, "> FILE" handled
# here). Its output goes to $work/printed.
run() {
    local -a words
    read -r -a words <<< "$1"
    local out=printed
    if [ "${#words[@]}" -ge 2 ] && [ "${words[-2]}" = ">" ]; then
        out=${words[-1]}
        words=("${words[@]:0:${#words[@]}-2}")
    fi
    case ${words[0]} in
        build/zelvane-train)
            "$build_dir/zelvane-train" "${words[@]:1}" > "$out" 2> stderr
            status=$? ;;
        scripts/run)
            # The window program reads its files before it looks for a display.
            env -u DISPLAY -u WAYLAND_DISPLAY ZELVANE_BUILD="$build_dir" ZELVANE_HOME="$work/home" \
                "$source_dir/scripts/run" "${words[@]:1}" > "$out" 2> stderr
            status=$? ;;
        *) fail "the README's example runs something unexpected: $1"; status=unknown ;;
    esac
    [ "$out" = printed ] || : > printed
}

check() {  # the command line, and what the README shows it printing
    local command=$1 shown=$2
    case $command in
        scripts/run*)
            [ "$window" = ON ] || { echo "skipped (no window program): $command"; return; }
            run "$command"
            if [ "$status" = 1 ] && grep -q "no display" stderr && ! grep -q "cannot read\|cannot start" stderr; then
                pass "$command: read its files and stopped for want of a display"
            else
                fail "$command: status $status, $(cat stderr)"
            fi ;;
        *)
            run "$command"
            if [ "$status" = 0 ] && { [ -z "$shown" ] || [ "$(cat printed)" = "$shown" ]; }; then
                pass "$command"
            else
                fail "$command: status $status, printed $(head -c 400 printed), $(cat stderr)"
            fi ;;
    esac
}

command=""
shown=""
while IFS= read -r line; do
    if [[ $line == '$ '* ]]; then
        [ -n "$command" ] && check "$command" "$shown"
        command=${line#'$ '}
        command=${command%%#*}  # a comment at the end of the line
        shown=""
    elif [ -n "$command" ]; then
        shown+=${shown:+$'\n'}$line
    fi
done < example.txt
[ -n "$command" ] && check "$command" "$shown"

# A file that is not where the user stands is not found, whatever the
# working folder holds.
if [ "$window" = ON ]; then
    mkdir -p home && cp five.json home/only-there.json 2> /dev/null
    run "scripts/run only-there.json"
    [ "$status" = 1 ] && grep -q "cannot start on the run" stderr && pass "a run file is looked for where the user stands" ||
        fail "scripts/run only-there.json: status $status, $(cat stderr)"
fi

[ "$failures" = 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "the README's quick start works as shown"
