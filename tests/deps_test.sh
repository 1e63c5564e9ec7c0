#!/usr/bin/env bash
# scripts/deps.sh on machines made up of stand-in commands: without apt it
# names exactly what is missing and fails; with apt and without root it goes
# through sudo -n and installs only the packages that are not installed.
#   deps_test.sh <scripts/deps.sh>
set -uo pipefail

deps=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# A folder of stand-in commands that succeed and do nothing.
fake_bin() {
    local dir=$1 name
    shift
    mkdir -p "$dir"
    for name in "$@"; do
        printf '#!/bin/sh\nexit 0\n' > "$dir/$name"
        chmod +x "$dir/$name"
    done
}

# A pkg-config that knows the modules in $PC_MODULES, and a clang++ whose
# resource folder is $work/resource.
fake_pkg_config() {
    cat > "$1/pkg-config" <<'EOF'
#!/bin/bash
[ "$1" = --exists ] && [[ " $PC_MODULES " == *" $2 "* ]]
EOF
    cat > "$1/clang++" <<EOF
#!/bin/sh
echo "$work/resource"
EOF
    chmod +x "$1/pkg-config" "$1/clang++"
}
mkdir -p "$work/resource/lib/linux"

# Runs zelvane_install with the given packages the way the scripts do
# (set -euo pipefail), on PATH=$bin; stderr to $work/err, stdout to $work/out.
run_install() {
    local bin=$1
    shift
    PATH=$bin /bin/bash -c 'set -euo pipefail; . "$0"; zelvane_install "$@"; echo reached' \
        "$deps" "$@" > "$work/out" 2> "$work/err"
}

all_modules="nlohmann_json sdl2 SDL2_mixer imgui gl gtest_main"
packages=(g++ cmake ninja-build pkg-config nlohmann-json3-dev libsdl2-dev libsdl2-mixer-dev libimgui-dev
    libgl-dev libgtest-dev xvfb xdotool imagemagick libgl1-mesa-dri libglx-mesa0 clang libclang-rt-14-dev gnuplot)

echo "== without apt, everything there"
bin=$work/full
fake_bin "$bin" g++ cmake ninja Xvfb xdotool convert import identify gnuplot
fake_pkg_config "$bin"
touch "$work/resource/lib/linux/libclang_rt.fuzzer-$HOSTTYPE.a"
PC_MODULES=$all_modules run_install "$bin" "${packages[@]}"
status=$?
[ "$status" = 0 ] && grep -qx reached "$work/out" && pass "status 0" || fail "status $status: $(cat "$work/err")"
grep -q "Missing" "$work/err" && fail "reports something missing: $(cat "$work/err")" || pass "nothing reported missing"
grep -q "not checked.*libgl1-mesa-dri libglx-mesa0" "$work/err" && pass "names the drivers it cannot check" ||
    fail "drivers not mentioned: $(cat "$work/err")"

echo "== without apt, some missing"
# Each case: what is taken away, then the lines that must name it.
while IFS='|' read -r label remove modules rt expected; do
    bin=$work/case-$label
    rm -rf "$bin"
    cp -r "$work/full" "$bin"
    for name in $remove; do rm "$bin/$name"; done
    if [ "$rt" = yes ]; then
        touch "$work/resource/lib/linux/libclang_rt.fuzzer-$HOSTTYPE.a"
    else
        rm -f "$work/resource/lib/linux/libclang_rt.fuzzer-$HOSTTYPE.a"
    fi
    PC_MODULES=$modules run_install "$bin" "${packages[@]}"
    status=$?
    [ "$status" = 1 ] && ! grep -qx reached "$work/out" && pass "$label: stops with status 1" ||
        fail "$label: status $status"
    listed=$(grep '^  ' "$work/err" | sed -E 's/^  ([^:]+):.*/\1/' | tr '\n' ' ')
    [ "$listed" = "$expected " ] && pass "$label: names $expected" ||
        fail "$label: names \"$listed\", expected \"$expected\"; said: $(cat "$work/err")"
done <<EOF
tools|xdotool identify gnuplot|$all_modules|yes|xdotool imagemagick gnuplot
libraries|ninja|nlohmann_json imgui gl gtest_main|yes|ninja-build libsdl2-dev libsdl2-mixer-dev
fuzzer|clang++|$all_modules|yes|clang libclang-rt-14-dev
runtime|cmake|$all_modules|no|cmake libclang-rt-14-dev
no-pkg-config|pkg-config|$all_modules|yes|pkg-config nlohmann-json3-dev libsdl2-dev libsdl2-mixer-dev libimgui-dev libgl-dev libgtest-dev
EOF
grep -q "pkg-config module sdl2" "$work/err" && pass "says what was looked for" ||
    fail "does not say what it looked for: $(cat "$work/err")"

echo "== with apt, not root"
bin=$work/apt
fake_bin "$bin" apt-get
ln -s "$(command -v grep)" "$bin/grep"
printf '#!/bin/sh\necho 1000\n' > "$bin/id"
# dpkg-query knows the packages in $INSTALLED; sudo records what it is asked.
cat > "$bin/dpkg-query" <<'EOF'
#!/bin/bash
pkg=${!#}
[[ " $INSTALLED " == *" $pkg "* ]] && echo -n "install ok installed" || exit 1
EOF
cat > "$bin/sudo" <<EOF
#!/bin/sh
echo "\$*" >> "$work/sudo.log"
EOF
chmod +x "$bin/id" "$bin/dpkg-query" "$bin/sudo"
INSTALLED="cmake xvfb" run_install "$bin" cmake xvfb xdotool g++
status=$?
[ "$status" = 0 ] && grep -qx reached "$work/out" && pass "status 0" || fail "status $status: $(cat "$work/err")"
expected="-n apt-get update -q
-n env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends xdotool g++"
[ "$(cat "$work/sudo.log")" = "$expected" ] && pass "sudo -n installs only xdotool and g++" ||
    fail "sudo was asked: $(cat "$work/sudo.log")"
rm "$work/sudo.log"
INSTALLED="cmake xvfb" run_install "$bin" cmake xvfb
[ ! -e "$work/sudo.log" ] && pass "nothing missing: no sudo" || fail "sudo was asked: $(cat "$work/sudo.log")"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
