#!/usr/bin/env bash
# Makes "zelvane.png", the program's 256 x 256 icon for the desktop: three
# animals with their heading lines, and two pellets, on the world's blue
# ground. Drawn with ImageMagick (Debian package imagemagick).
#   assets/make_icon.sh [output file]
set -euo pipefail
out=$(realpath -m "${1:-$(dirname "$0")/zelvane.png}")

# An animal: a heading line, then its body.
animal() {  # x y heading-x heading-y colour
  printf "stroke #202020 stroke-width 10 stroke-linecap round line %s,%s %s,%s " "$1" "$2" "$3" "$4"
  printf "stroke none fill %s circle %s,%s %s,%s " "$5" "$1" "$2" "$(($1 + 20))" "$2"
}
# A pellet: a dark green disc with a light core.
pellet() {  # x y radius
  printf "fill #3c9a3c circle %s,%s %s,%s " "$1" "$2" "$(($1 + $3))" "$2"
  printf "fill #9fe07a circle %s,%s %s,%s " "$1" "$2" "$(($1 + $3 / 2))" "$2"
}

convert -size 256x256 xc:none -fill '#8bb6c6' -draw "roundrectangle 8,8 247,247 40,40" \
  -draw "$(pellet 184 68 24) $(pellet 64 192 20)" \
  -draw "$(animal 88 104 128 84 '#d2344a') $(animal 152 176 116 196 '#f2c21b') $(animal 192 144 188 104 '#5a3fc0')" \
  -strip "png32:$out"
