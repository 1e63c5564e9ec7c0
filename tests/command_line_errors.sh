#!/usr/bin/env bash
# Bad command lines of both programs, each answered with exactly the bytes
# the programs have always written: on standard error the line that says
# what is wrong (the first fault in the order of the arguments; the rules
# between options only once every argument is read) and, for a usage error,
# the line pointing to --help; nothing on standard output; status 2.
# Then misspelt options, which name the option that was meant.
#   command_line_errors.sh <zelvane-train> <zelvane, or "" without the window program> <work folder>
set -uo pipefail
train=$1
zelvane=$2
work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
unset DISPLAY WAYLAND_DISPLAY ZELVANE_SEED
failed=0
checked=0

# run PROGRAM ARGS...: runs zelvane-train (train) or zelvane (window) here.
run() {
    local program=$1
    shift
    case $program in
        train) timeout 60 "$train" "$@" ;;
        window) timeout 60 "$zelvane" "$@" ;;
    esac > out.txt 2> err.txt < /dev/null
}

# expect KIND PROGRAM MESSAGE ARGS...: KIND usage is the message and the
# pointer to --help, KIND alone the message only.
expect() {
    local kind=$1 program=$2 message=$3
    shift 3
    [ "$program" = window ] && [ -z "$zelvane" ] && return
    local name=zelvane-train
    [ "$program" = window ] && name=zelvane
    printf '%s: %s\n' "$name" "$message" > expected.txt
    [ "$kind" = usage ] && printf "Try '%s --help' for more information.\n" "$name" >> expected.txt
    run "$program" "$@"
    local status=$?
    checked=$((checked + 1))
    if [ "$status" != 2 ] || ! cmp -s expected.txt err.txt || [ -s out.txt ]; then
        echo "FAIL: $name $(printf '%q ' "$@"): status $status, standard error:"
        cat err.txt
        echo "expected:"
        cat expected.txt
        [ -s out.txt ] && echo "and on standard output: $(cat out.txt)"
        failed=1
    fi
}
usage() { expect usage "$@"; }
alone() { expect alone "$@"; }

usage train '--seed needs a whole number, not -3' --seed -3
usage train '--seed needs a whole number, not nothing' --seed
usage train '--seed needs a whole number, not nothing' --seed=
usage train '--seed needs a whole number, not nothing' --seed= 5
usage train '--seed needs a whole number, not 12abc' --seed=12abc
usage train '--seed needs a whole number, not 12abc' --seed 12abc
usage train '--seed needs a whole number, not 18446744073709551616' --seed 18446744073709551616
usage train 'unknown argument --bogus' --seed 18446744073709551615 --bogus
usage train '--seed needs a whole number, not  1' --seed ' 1'
usage train '--seed needs a whole number, not +1' --seed +1
usage train '--seed needs a whole number, not --help' --seed --help
usage train '--seeds needs a list of seeds' --seeds
usage train '--seeds: the seed list is empty' --seeds=
usage train '--seeds: the range 5-1 runs backwards' --seeds 5-1
usage train '--seeds: '"'"'x'"'"' is not a seed or a range of seeds' --seeds x
usage train '--seeds: '"'"'[1]'"'"' is not a seed or a range of seeds' --seeds [1]
usage train '--jobs needs a whole number from 1 to 4096, not 0' --jobs 0
usage train '--jobs needs a whole number from 1 to 4096, not 4097' --jobs 4097
usage train '--jobs needs a whole number from 1 to 4096, not x' --jobs=x
usage train '--threads needs a whole number from 1 to 256, not 0' --threads 0
usage train '--threads needs a whole number from 1 to 256, not 257' --threads 257
usage train '--threads needs a whole number from 1 to 256, not two' --threads=two
usage train '--print-slices needs a whole number from 1 to 1000000, not 0' --print-slices 0
usage train '--print-slices needs a whole number from 1 to 1000000, not 1000001' --print-slices 1000001
usage train '--generations needs a whole number from 1 to 1000000000, not 0' --generations 0
usage train '--generations needs a whole number from 1 to 1000000000, not 1000000001' --generations 1000000001
usage train '--generations needs a whole number from 1 to 1000000000, not x' --generations=x
usage train '--generations needs a whole number from 1 to 1000000000, not  -18446744073709551614' --generations ' -18446744073709551614'
usage train '--checkpoint-every needs a whole number from 1 to 1000000000, not 0' --checkpoint-every 0
usage train '--checkpoint-every rewrites the --save-run file; give --save-run FILE' --checkpoint-every 5
usage train '--checkpoint-every needs a whole number from 1 to 1000000000, not 1000000001' --checkpoint-every=1000000001
usage train '--vary needs KEY=V1,V2,..., not nothing' --vary
usage train '--vary needs KEY=V1,V2,..., not x' --vary x
usage train '--vary needs KEY=V1,V2,..., not nothing' --vary=
usage train '--slice needs K/N, N from 1 to 1000000 and K from 0 to N - 1, not nothing' --slice
usage train '--slice needs K/N, N from 1 to 1000000 and K from 0 to N - 1, not 3' --slice 3
usage train '--slice needs K/N, N from 1 to 1000000 and K from 0 to N - 1, not 2/2' --slice 2/2
usage train '--slice needs K/N, N from 1 to 1000000 and K from 0 to N - 1, not 0/0' --slice 0/0
usage train '--slice needs K/N, N from 1 to 1000000 and K from 0 to N - 1, not 0/1000001' --slice 0/1000001
usage train '--slice needs K/N, N from 1 to 1000000 and K from 0 to N - 1, not /2' --slice /2
usage train '--slice needs K/N, N from 1 to 1000000 and K from 0 to N - 1, not 1/' --slice 1/
usage train '--slice needs K/N, N from 1 to 1000000 and K from 0 to N - 1, not a/b' --slice a/b
usage train '--slice needs --seeds or --vary' --slice 0/2
usage train '--print-slices needs --seeds or --vary' --print-slices 2
usage train '--set needs KEY=VALUE, not nothing' --set
usage train '--set needs KEY=VALUE, not x' --set x
usage train '--set needs KEY=VALUE, not nothing' --set=
usage train '--set needs KEY=VALUE, not energy.drain' --set=energy.drain
usage train '--experiment needs a file name' --experiment
usage train '--experiment needs a file name' --experiment=
usage train '--import needs a file name' --import
usage train '--import needs a file name' --import=
usage train '--export needs a file name' --export
usage train '--log needs a file name' --log
usage train '--log needs a file name' --log=
usage train '--resume needs a file name' --resume
usage train '--save-run needs a file name' --save-run
usage train '--save-run needs a file name' --save-run=
usage train '--momentum takes no value' --momentum=yes
usage train '--momentum takes no value' --momentum=
usage train '--momentum takes no value' --momentum=true
usage train '--hold-key takes no value' --hold-key=1
usage train '--quiet takes no value' --quiet=1
usage train '--print-experiment takes no value' --print-experiment=1
usage train '--help takes no value' --help=x
usage train '--help takes no value' --help=
usage train '--version takes no value' --version=x
usage train 'unknown argument -h=x' -h=x
usage train 'unknown argument -hx' -hx
usage train 'unknown argument -x' -x
usage train 'unknown argument -3' -3
usage train 'unknown argument positional' positional
usage train 'unknown argument ' ''
usage train 'unknown argument -' -
usage train 'unknown argument --' --
usage train 'unknown argument ---x' ---x
usage train 'unknown argument --=x' --=x
usage train 'unknown argument --bogus' --bogus
usage train 'unknown argument --bogus=1' --bogus=1
usage train 'unknown argument extra' --seed 1 extra
usage train '--seed needs a whole number, not x' --seed 1 --seed x
usage train 'unknown argument --bogus' --bogus --seed x
usage train '--seed needs a whole number, not x' --seed x --bogus
usage train '--momentum takes no value' --momentum=1 --bogus
usage train 'unknown argument --bogus' --bogus --momentum=1
usage train 'unknown argument --bogus' --bogus --help
usage train '--seed needs a whole number, not x' --seed x --help
usage train '--seed needs a whole number, not x' --seed=x --version
usage train '--resume takes the seed from the run file; drop --seed' --resume r.json --seed 1
usage train '--resume takes the model from the run file; drop --momentum' --resume r.json --momentum
usage train '--resume continues the saved networks; --import cannot go with it' --resume r.json --import w.json
usage train '--seeds and --resume exclude each other' --resume r.json --seeds 1-2
usage train '--resume continues the run under its own rules; --experiment cannot go with it' --resume r.json --experiment e.toml
usage train '--resume continues the run under its own rules; --set cannot go with it' --resume r.json --set a=b
usage train '--resume continues the run under its own rules; --vary cannot go with it' --resume r.json --vary a=1,2
usage train '--resume takes the seed from the run file; drop --seed' --resume r.json --seed 1 --momentum
usage train '--resume takes the seed from the run file; drop --seed' --resume r.json --momentum --seed 1
usage train '--print-experiment prints one experiment; --vary cannot go with it' --print-experiment --vary a=1,2
usage train '--print-slices writes only to standard output; --log cannot go with it' --print-slices 2 --log x.csv
usage train '--slice runs a slice that --print-slices only prints; give one of them' --print-slices 2 --slice 0/2 --seeds 1-3
usage train '--slice runs a slice that --print-slices only prints; give one of them' --slice 0/2 --print-slices 2
usage train '--seeds and --seed exclude each other' --seeds 1-2 --seed 1
usage train '--seeds and --seed exclude each other' --seed 1 --seeds 1-2
usage train '--import belongs to a single run (--seed), not to --seeds' --seeds 1-2 --import w.json
usage train '--import belongs to a single run (--seed), not to --vary' --vary energy.drain=1,2 --import w.json
usage train "--export with --seeds writes a file per run into a folder: end e.json with '/'" --seeds 1-2 --vary energy.drain=1,2 --export e.json
usage train "--export with --vary writes a file per run into a folder: end e.json with '/'" --vary energy.drain=1,2 --export e.json
usage train "--save-run with --seeds writes a file per run into a folder: end s.json with '/'" --seeds 1-2 --save-run s.json
usage train '--checkpoint-every belongs to a single run (--seed), not to --seeds' --seeds 1-2 --save-run s/ --checkpoint-every 2
usage train '--checkpoint-every rewrites the --save-run file; give --save-run FILE' --checkpoint-every 2 --print-slices 2 --log x.csv
usage train '--resume takes the seed from the run file; drop --seed' --resume r.json --seeds 1-2 --seed 1
usage train '--seeds and --seed exclude each other' --seeds 1-2 --seed 1 --import w.json
usage train '--save-run a.json names the same file as --export a.json; an output must have a file of its own' --save-run a.json --export a.json
usage train '--export a.csv names the same file as --log a.csv; an output must have a file of its own' --log a.csv --export a.csv
usage train '--export a.json names the same file as --import a.json; an output must have a file of its own' --import a.json --export a.json
usage train '--save-run a.json names the same file as --export a.json; an output must have a file of its own' --resume a.json --save-run a.json --export a.json
usage train 'unknown argument --bogus' --bogus --resume r.json --seed 1
usage train 'unknown argument --bogus' --resume r.json --seed 1 --bogus
usage train '--generations needs a whole number from 1 to 1000000000, not 0' --seed 1 --seed 2 --generations 0
usage train '--slice: the sweep has only 3 runs, too few for this slice' --slice 5/9 --seeds 1-3
usage train '--slice: the sweep has only 6 runs, too few for this slice' --seeds 1-3 --vary energy.drain=1,2 --slice 7/8
alone train '--set energy.drain=x: x is not a TOML value (Error while parsing value: could not determine value type)' --set energy.drain=x
alone train "--vary energy.drain=: no value after '='" --vary energy.drain=
alone train '--vary nope=1,2: nope is not a rule' --vary nope=1,2
alone train '--set nope=1: nope is not a rule' --set nope=1
usage window 'unknown argument --bogus' --bogus
usage window 'unknown argument --bogus=1' --bogus=1
usage window 'a second run file b.json' a.json b.json
usage window '--threads needs a whole number from 1 to 256, not 0' --threads 0
usage window '--threads needs a whole number from 1 to 256, not x' --threads=x
usage window 'a second run file b.json' a.json b.json --bogus
usage window 'a second run file --bogus' a.json --bogus b.json
usage window '--experiment needs a file name' --experiment=
usage window '--experiment needs a file name' --experiment
usage window '--set needs KEY=VALUE' --set
usage window '--set needs KEY=VALUE' --set=
usage window '--record needs a file name' --record
usage window '--record needs a file name' --record=
usage window '--frames needs a number of frames' --frames
usage window '--frames needs a number of frames' --frames=
usage window '--frames 0: not a whole number from 1 to 10000000' --frames 0
usage window '--frames -3: not a whole number from 1 to 10000000' --frames -3
usage window '--frames x: not a whole number from 1 to 10000000' --frames x
usage window '--frames goes with --record' --frames 007
usage window '--frames  5: not a whole number from 1 to 10000000' --frames ' 5'
usage window '--frames 99999999999999999999: not a whole number from 1 to 10000000' --frames 99999999999999999999
usage window '--fast takes no value' --fast=1
usage window '--fast takes no value' --fast=
usage window '--version takes no value' --version=2
usage window '--help takes no value' --help=x
usage window 'unknown argument -h=x' -h=x
usage window 'unknown argument -hx' -hx
usage window 'unknown argument -x' -x
usage window 'unknown argument -' -
usage window 'unknown argument ' ''
usage window 'unknown argument --' --
usage window 'unknown argument ---x' ---x
usage window 'a second run file -' a.json -
usage window 'a second run file ' a.json ''
usage window 'a run continues under its own rules: --experiment and --set cannot go with a run file' --set=world.pellets=300 run.json
usage window 'a run continues under its own rules: --experiment and --set cannot go with a run file' run.json --experiment e.toml
usage window 'a run continues under its own rules: --experiment and --set cannot go with a run file' run.json --set a=b
usage window '--fast goes with --record' --fast
usage window '--frames goes with --record' --frames 5
usage window '--fast goes with --record' --fast --frames 5
usage window '--record needs --frames N' --record out.mp4
usage window '--record needs --frames N' --record out.mp4 --fast
usage window 'unknown argument --bogus' --bogus --frames 0
usage window '--frames 0: not a whole number from 1 to 10000000' --frames 0 --bogus
usage window 'a second run file b.json' a.json b.json --frames 0
usage window 'unknown argument --bogus' --bogus --help
usage window '--frames 0: not a whole number from 1 to 10000000' --frames 0 --help
usage window '--fast takes no value' --fast=1 --bogus
usage window 'unknown argument --bogus' --bogus --fast=1
alone window '--set --bogus: expected KEY=VALUE, as in world.width=1600' --set --bogus
usage window '--record needs --frames N' --record --frames
usage window '--fast goes with --record' run.json --fast
alone window '--set energy.drain=x: x is not a TOML value (Error while parsing value: could not determine value type)' --set energy.drain=x

echo "$checked bad command lines answered as always"

# command_line_suggestions: an unknown option near a known one names it, as
# a misspelt rule does, and is a usage error like any unknown argument.
usage train '--sed: did you mean --seed?' --sed 3
usage train '--sed: did you mean --seed?' --sed=3 --seed x
usage train '--generatoins: did you mean --generations?' --generatoins=5
usage train '--keep-sped: did you mean --keep-speed?' --keep-sped
usage train '--hold-kye: did you mean --hold-key?' --hold-kye
usage train '--seedss: did you mean --seeds?' --seedss 1-3
usage train '--verison: did you mean --version?' --verison
usage train '--seed needs a whole number, not x' --seed x --sed 3
usage window '--recrod: did you mean --record?' --recrod out.mp4 --frames 5
usage window '--frame: did you mean --frames?' --frame=5
usage window '--momentun: did you mean --momentum?' --momentun
usage window 'unknown argument --bogus' --bogus
exit $failed
