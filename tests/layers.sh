#!/usr/bin/env bash
# Every #include of a source folder points down the list of layers: a folder
# includes only itself and the folders before it. Prints the folder graph.
#   layers.sh <src directory>
set -euo pipefail
src=$1
layers=(base network sim evolution files world platform dashboard app)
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
exit $status
