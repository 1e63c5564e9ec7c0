#!/usr/bin/env bash
# Every #include between the source folders follows the graph of layers
# below: a folder includes itself and the layers it lists, nothing else.
# The programs and helpers outside src/ (tools/train, bench, fuzz, the
# Python module) are
# checked the same way. Prints each folder with the layers it includes.
# The simulation (every core layer) also includes no UI library and writes
# to no standard stream.
#   layers.sh <project directory>
set -euo pipefail
root=$1

# The core: the simulation and its file formats, built without SDL or ImGui.
core="base network sim fast evolution files world"
declare -A allowed=(
    [base]=""
    [network]="base"
    [sim]="base network"
    [fast]="base network sim"
    [evolution]="base network sim"
    [files]="base network sim"
    [world]="base network sim fast evolution files"
    [actions]="$core"
    [platform]="base files"
    [dashboard]="$core actions platform"
    [app]="$core actions platform dashboard"
    [tools/train]="$core"
    [fuzz]="$core"
    [python]="$core"
    [bench]="$core"
    # The benchmarks built on the window library (bench/CMakeLists.txt).
    [bench/window]="$core actions platform dashboard app"
)
window_benchmarks=(dashboard_bench.cpp record_bench.cpp)

status=0

# check NAME FILE...: every include of a layer in FILEs is one NAME may use.
check() {
    local name=$1 used
    shift
    local uses
    uses=$(grep -ho '^#include "[a-z_]*/' "$@" | sed 's/#include "//; s/\///' | sort -u | grep -vx "$name" || true)
    echo "$name -> ${uses//$'\n'/ }"
    for used in $uses; do
        if [[ " ${allowed[$name]} " != *" $used "* ]]; then
            echo "  $name includes $used, which it may not:"
            grep -Hn "^#include \"$used/" "$@" | sed 's/^/    /'
            status=1
        fi
    done
}

for dir in "$root"/src/*/ "$root"/tools/*/; do
    folder=${dir%/}
    folder=${folder#"$root"/}
    folder=${folder#src/}
    if [ -z "${allowed[$folder]+listed}" ]; then echo "folder $folder is not a layer"; status=1; continue; fi
    shopt -s nullglob
    files=("$dir"*.h "$dir"*.cpp)
    shopt -u nullglob
    [ ${#files[@]} -gt 0 ] && check "$folder" "${files[@]}"
done

plain=()
window=()
for file in "$root"/bench/*.cpp; do
    if [[ " ${window_benchmarks[*]} " == *" $(basename "$file") "* ]]; then window+=("$file"); else plain+=("$file"); fi
done
[ ${#plain[@]} -gt 0 ] && check bench "${plain[@]}"
[ ${#window[@]} -gt 0 ] && check bench/window "${window[@]}"
fuzzers=("$root"/fuzz/*.cpp)
[ -e "${fuzzers[0]}" ] && check fuzz "${fuzzers[@]}"
shopt -s nullglob
module=("$root"/python/*.h "$root"/python/*.cpp)
shopt -u nullglob
[ ${#module[@]} -gt 0 ] && check python "${module[@]}"

# The core knows no UI: no window, drawing or ImGui header, and nothing
# written to the standard streams; the layers above report what it returns.
for folder in $core; do
    [ -d "$root/src/$folder" ] || continue
    if grep -n '^#include <\(SDL\|imgui\|GL/\|EGL/\|backends/\)' "$root/src/$folder"/*; then
        echo "  $folder includes a UI library's header (above)"
        status=1
    fi
    if grep -nE '\b(stderr|stdout|std::cerr|std::cout|std::clog|puts\()|[^sn]printf\(' "$root/src/$folder"/*; then
        echo "  $folder writes to a standard stream (above)"
        status=1
    fi
done
exit $status
