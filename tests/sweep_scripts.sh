#!/usr/bin/env bash
# scripts/sweep on this machine and scripts/plot on what it writes, as a user
# runs them: the sweep's files are the trainer's own output and log, bad
# options are refused, and the plots are pictures.
#
#   sweep_scripts.sh SCRIPTS_DIR TRAINER WORK_DIR
set -euo pipefail
scripts=$1
train=$2
work=$3
rm -rf "$work"
mkdir -p "$work"

fail() { echo "$*" >&2; exit 1; }

# Runs the command, expecting exit status $1 and $2 in its standard error.
expect() {
  local expected=$1 message=$2 status=0
  shift 2
  "$@" >"$work/out" 2>"$work/err" || status=$?
  [ $status -eq "$expected" ] || fail "$* exited with $status, expected $expected: $(cat "$work/err")"
  grep -q -- "$message" "$work/err" || fail "$* did not say '$message': $(cat "$work/err")"
}

"$scripts/sweep" --train "$train" --out "$work/kinematic" --seeds 1-3 --generations 2 --jobs 2
"$train" --seeds 1-3 --generations 2 --log "$work/direct.csv" >"$work/direct.txt"
cmp "$work/direct.txt" "$work/kinematic/output.txt" || fail "the sweep's output differs from the trainer's"
cmp "$work/direct.csv" "$work/kinematic/log.csv" || fail "the sweep's log differs from the trainer's"
"$scripts/sweep" --train "$train" --out "$work/momentum" --seeds 1-3 --generations 2 --momentum
"$train" --seed 2 --generations 2 --log "$work/single.csv" >/dev/null

expect 1 "is not empty" "$scripts/sweep" --train "$train" --out "$work/kinematic" --seeds 1-4
expect 2 "zelvane-train: --seeds: the range 5-3 runs backwards" "$scripts/sweep" --train "$train" --out "$work/bad" --seeds 5-3
expect 2 "--log does not belong" "$scripts/sweep" --train "$train" --out "$work/bad" --seeds 1-2 --log x.csv
expect 2 "--out DIR is missing" "$scripts/sweep" --train "$train" --seeds 1-2
expect 2 "--tasks belongs to --slurm" "$scripts/sweep" --train "$train" --out "$work/bad" --seeds 1-2 --tasks 2
expect 2 "--tasks needs" "$scripts/sweep" --slurm --tasks 0 --train "$train" --out "$work/bad" --seeds 1-2
expect 1 "no Slurm sweep" "$scripts/sweep" --merge "$work/kinematic"
expect 1 "no trainer" "$scripts/sweep" --train "$work/absent" --out "$work/bad" --seeds 1-2

# A sweep over a rule (its values in the columns before the seed, one quoted
# for its comma), made from the sweep's own log.
awk -F, -v OFS=, 'NR == 1 { print "network.hidden", $0; next } { print "\"[16,16]\"", $0 }' \
  "$work/kinematic/log.csv" >"$work/varied.csv"
tail -n +2 "$work/kinematic/log.csv" | sed 's/^/[32],/' >>"$work/varied.csv"
# A log whose name would end gnuplot's string and run a command if pasted in.
evil="x'; system('touch pwned'); #.csv"
cp "$work/single.csv" "$work/$evil"

# A sweep, one seed, two and three logs in one picture, a sweep over a rule,
# --log-y: 1200 x 900 PNG files.
for case in "kinematic/log.csv" "single.csv" "kinematic/log.csv momentum/log.csv" \
    "kinematic/log.csv momentum/log.csv single.csv" "varied.csv" "--log-y single.csv"; do
  png=$work/plot-$(echo "$case" | tr ' /' '__').png
  logs=()
  for log in $case; do [ "$log" = --log-y ] && logs+=("$log") || logs+=("$work/$log"); done
  "$scripts/plot" "${logs[@]}" "$png" 2>"$work/err" || fail "plot $case: $(cat "$work/err")"
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "$png is not a PNG"
  size=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
  [ "$size" = "1200x900" ] || fail "$png is $size, expected 1200x900"
done
(cd "$work" && "$scripts/plot" "$evil" evil.png) 2>"$work/err" || fail "plot of a log with quotes in its name: $(cat "$work/err")"
[ ! -e "$work/pwned" ] || fail "a log's name ran a command in gnuplot"
[ -s "$work/evil.png" ] || fail "no picture of a log with quotes in its name"
expect 2 "give at least one log" "$scripts/plot" "$work/out.png"
expect 2 "must end in .png" "$scripts/plot" "$work/single.csv" "$work/out.jpg"
expect 2 "unknown option --log-x" "$scripts/plot" --log-x "$work/single.csv" "$work/out.png"
head -n 1 "$work/single.csv" >"$work/empty.csv"
expect 1 "has no rows" "$scripts/plot" "$work/empty.csv" "$work/out.png"
echo "seed,generation" >"$work/narrow.csv"
expect 1 "has no column average_fitness" "$scripts/plot" "$work/narrow.csv" "$work/out.png"
expect 1 "cannot read" "$scripts/plot" "$work/absent.csv" "$work/out.png"
# What a log or the picture may be: bounded, regular, finite (timeout: the
# faults were reads and waits for ever).
mkfifo "$work/fifo.csv" "$work/fifo.png"
mkdir "$work/folder.png"
truncate -s 300M "$work/huge.csv"
awk -F, -v OFS=, 'NR == 3 { $7 = "-inf" } { print }' "$work/single.csv" >"$work/inf.csv"
awk -F, -v OFS=, 'NR == 3 { $5 = "nan" } { print }' "$work/single.csv" >"$work/nan.csv"
expect 1 "cannot read /dev/zero: a character device, not a regular file" timeout 60 "$scripts/plot" /dev/zero "$work/out.png"
expect 1 "fifo.csv: a fifo, not a regular file" timeout 60 "$scripts/plot" "$work/fifo.csv" "$work/out.png"
expect 1 "huge.csv: 314572800 bytes, larger than the 268435456 bytes a log may be" "$scripts/plot" "$work/huge.csv" "$work/out.png"
expect 1 "inf.csv:3: best_score is -inf, not a finite number" "$scripts/plot" "$work/inf.csv" "$work/out.png"
expect 1 "nan.csv:3: average_fitness is nan, not a finite number" "$scripts/plot" "$work/nan.csv" "$work/out.png"
expect 1 "cannot write $work/folder.png: a directory, not a regular file" "$scripts/plot" "$work/single.csv" "$work/folder.png"
expect 1 "cannot write $work/fifo.png: a fifo, not a regular file" timeout 60 "$scripts/plot" "$work/single.csv" "$work/fifo.png"
[ -z "$(ls -A "$work/folder.png")" ] && [ -p "$work/fifo.png" ] || fail "a refused picture went into the folder or the fifo"
rm -f "$work/huge.csv"
ln -s plot-single.csv.png "$work/link.png"
"$scripts/plot" "$work/single.csv" "$work/link.png" 2>"$work/err" || fail "plot through a link: $(cat "$work/err")"
[ -L "$work/link.png" ] && [ "$(head -c 4 "$work/plot-single.csv.png" | od -An -tx1 | tr -d ' ')" = 89504e47 ] ||
  fail "the link to a picture was not followed to it"
[ ! -e "$work/out.png" ] || fail "a refused plot left a picture"

# What a sweep over rules did: scripts/sweep-means prints a line per
# combination, scripts/plot-means draws the means (also of a log whose name
# would be gnuplot code if it were not quoted).
"$train" --seeds 1-2 --generations 4 --vary energy.drain=20,30 --log "$work/vary.csv" >/dev/null
"$scripts/sweep-means" "$work/vary.csv" >"$work/means.txt" || fail "sweep-means failed"
[ "$(grep -c '^vary ' "$work/means.txt")" = 2 ] || fail "sweep-means: not a line per combination: $(cat "$work/means.txt")"
grep -q '^vary  *20\.0  *2 ' "$work/means.txt" && grep -q '^vary  *30\.0  *2 ' "$work/means.txt" ||
  fail "sweep-means does not name the values and the seeds: $(cat "$work/means.txt")"
"$scripts/plot-means" --every 2 --title "drain" "$work/vary.csv" "$work/single.csv" "$work/means.png" 2>"$work/err" ||
  fail "plot-means: $(cat "$work/err")"
head -c 8 "$work/means.png" | grep -q PNG || fail "plot-means did not write a PNG"
(cd "$work" && "$scripts/plot-means" "$evil" evil-means.png) 2>"$work/err" || fail "plot-means of a quoted name: $(cat "$work/err")"
[ ! -e "$work/pwned" ] || fail "a log's name ran a command in gnuplot (plot-means)"
expect 2 "give the logs" "$scripts/plot-means" "$work/vary.csv"

# --help: the whole help on standard output, status 0, for every script,
# before it installs or builds anything.
for case in "sweep|--merge DIR|--slurm [--tasks N]|TRAINER OPTIONS" "plot|scripts/plot [--log-y] LOG.csv... OUT.png|nearest rank|network.hidden=[16]" \
    "run|scripts/run [ARGS]|ZELVANE_HOME" "test|scripts/test --sanitize" "fuzz|scripts/fuzz 600" \
    "sweep-means|scripts/sweep-means LOG.csv...|trend" "plot-means|--every N|alive"; do
  script=${case%%|*}
  "$scripts/$script" --help >"$work/out" 2>"$work/err" || fail "$script --help exited with $?: $(cat "$work/err")"
  [ ! -s "$work/err" ] || fail "$script --help wrote to standard error: $(cat "$work/err")"
  IFS='|' read -ra needed <<<"${case#*|}"
  for text in "${needed[@]}" "--help"; do
    grep -qF -- "$text" "$work/out" || fail "$script --help does not mention $text: $(cat "$work/out")"
  done
done
echo "sweep and plot scripts behave"
