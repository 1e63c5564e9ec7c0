#!/usr/bin/env bash
# Makes "(16432).mp3", the program's background music: an original 20-second
# loop synthesised with sox and encoded with lame (both Debian packages).
# 96 beats per minute, eight bars: A minor, F, C, G, A minor, F, D minor, E;
# a plucked arpeggio an octave up, a soft sine pad and a triangle bass.
# The pluck is seeded from noise, so each run gives a slightly different take.
#   assets/make_music.sh [output file]
set -euo pipefail
out=$(realpath -m "${1:-$(dirname "$0")/(16432).mp3}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

chords=("A3 C4 E4" "F3 A3 C4" "C3 E3 G3" "G3 B3 D4" "A3 C4 E4" "F3 A3 C4" "D3 F3 A3" "E3 G#3 B3")
pattern=(0 1 2 1 0 2 1 2)  # which chord note each eighth plays
eighth=0.3125
bar=0
for chord in "${chords[@]}"; do
    read -r -a notes <<< "$chord"
    step=0
    for k in "${pattern[@]}"; do
        sox -n -r 44100 -c 1 "note$(printf %02d%d $bar $step).wav" \
            synth $eighth pluck "${notes[$k]}" pitch 1200 fade 0 $eighth 0.2 vol 0.5
        step=$((step + 1))
    done
    sox -n -r 44100 -c 1 "pad$(printf %02d $bar).wav" \
        synth 2.5 sine "${notes[0]}" sine "${notes[1]}" sine "${notes[2]}" remix - fade q 0.4 2.5 0.6 vol 0.18
    sox -n -r 44100 -c 1 "bass$(printf %02d $bar).wav" \
        synth 0.625 triangle "${notes[0]}" pitch -1200 fade q 0.01 0.625 0.3 vol 0.35 repeat 3
    bar=$((bar + 1))
done
sox note*.wav arp.wav
sox pad*.wav pad.wav
sox bass*.wav bass.wav
sox -m arp.wav pad.wav bass.wav mix.wav
sox mix.wav -c 2 wet.wav reverb 40 50 60 norm -3
sox wet.wav loop.wav trim 0 20
lame --quiet -b 96 -m j loop.wav "$out"
echo "wrote $out"
