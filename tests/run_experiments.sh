#!/usr/bin/env bash
# scripts/run fills its working folder's experiments/ with the repository's
# experiment files that are missing there: copied the first time, a file the
# user edited kept as it is, a deleted one copied again.
#   run_experiments.sh <source dir> <build dir>
set -uo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

home=$work/home
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY ZELVANE_BUILD="$build_dir" ZELVANE_HOME="$home" \
        "$source_dir/scripts/run" --version > "$work/out" 2> "$work/err"
}

shipped=("$source_dir"/experiments/*.toml)
[ "${#shipped[@]}" -ge 4 ] && [ -f "${shipped[0]}" ] || fail "fewer than four experiments in $source_dir/experiments"

run || fail "scripts/run --version: status $?, $(cat "$work/err")"
for file in "${shipped[@]}"; do
    cmp -s "$file" "$home/experiments/${file##*/}" && pass "copied ${file##*/}" || fail "not copied: ${file##*/}"
done

first=$home/experiments/${shipped[0]##*/}
last=$home/experiments/${shipped[-1]##*/}
mine=$'# mine\n[energy]\ndrain = 1.0'
printf '%s\n' "$mine" > "$first"
rm -f "$last"
# A link of the user's, even one that leads nowhere, is the user's too.
name=${shipped[1]##*/}
rm -f "$home/experiments/$name"
ln -s "$work/nowhere.toml" "$home/experiments/$name"
run || fail "scripts/run --version again: status $?, $(cat "$work/err")"
[ "$(cat "$first")" = "$mine" ] && pass "the user's edited ${first##*/} is kept" || fail "${first##*/} was replaced"
cmp -s "${shipped[-1]}" "$last" && pass "the deleted ${last##*/} is copied again" || fail "${last##*/} not copied again"
[ -L "$home/experiments/$name" ] && [ ! -e "$work/nowhere.toml" ] && pass "a dangling link of the user's is left alone" ||
    fail "the link $name was replaced or followed"

[ "$failures" = 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all checks passed"
