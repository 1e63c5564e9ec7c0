#!/usr/bin/env bash
# Every #include of a source folder points down the list of layers: a folder
# includes only itself and the folders before it. Prints the folder graph.
# The simulation (every layer up to world) also includes no UI library and
# writes to no standard stream.
#   layers.sh <src directory>
set -euo pipefail
src=$1
layers=(base network sim fast evolution files world actions platform dashboard app)
rank() { local i; for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done; echo -1; }

status=0
for dir in "$src"/*/; do
    folder=$(basename "$dir")
    mine=$(rank "$folder")
    if [ "$mine" -lt 0 ]; then echo "folder $folder is not a layer"; status=1; continue; fi
    uses=$(grep -ho '^#include "[a-z_]*/' "$dir"* | sed 's/#include "//; s/\///' | sort -u | grep -vx "$folder" || true)
    echo "$folder -> ${uses//$'\n'/ }"
    for used in $uses; do
        if [ "$(rank "$used")" -lt 0 ] || [ "$(rank "$used")" -gt "$mine" ]; then
            echo "  $folder includes $used, which is not below it:"
            grep -n "^#include \"$used/" "$dir"* | sed 's/^/    /'
            status=1
        fi
    done
done

# The simulation and its file formats (every layer up to world) know no UI:
# no window, drawing or ImGui header, and nothing written to the standard
# streams; the app-side layers above report what the core returns.
core=(base network sim fast evolution files world)
for folder in "${core[@]}"; do
    [ -d "$src/$folder" ] || continue
    if grep -n '^#include <\(SDL\|imgui\|GL/\|EGL/\|backends/\)' "$src/$folder"/*; then
        echo "  $folder includes a UI library's header (above)"
        status=1
    fi
    if grep -nE '\b(stderr|stdout|std::cerr|std::cout|std::clog|puts\()|[^sn]printf\(' "$src/$folder"/*; then
        echo "  $folder writes to a standard stream (above)"
        status=1
    fi
done
exit $status
