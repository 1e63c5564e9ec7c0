#!/usr/bin/env bash
# The core library keeps no mutable state of its own: no symbol in a writable
# data section (initialised or zeroed data, thread-local data: globals,
# function-level statics and their guards). Read-only-after-relocation data
# (.data.rel.ro: vtables, tables of pointers) is not state. The writable
# symbols the compiler emits itself for exceptions are allowed: the reference
# to the exception personality routine and the references to the type info
# of the types a catch names (DW.ref._ZTI..., set once when the program is
# loaded, as the former), as are section symbols. Instrumented
# (sanitizer) builds add globals of their own and are not checked.
#   no_writable_globals.sh <libzelvane_core.a>
set -euo pipefail
# A library of compiler intermediate code alone (link-time optimisation
# without machine code) has no symbols to check: say so rather than pass.
symbols=$(objdump -t -C "$1")
if ! grep -q 'updateStep(' <<<"$symbols"; then
    echo "no machine code symbols in $1 (built for link-time optimisation only?)"
    exit 1
fi
found=$(echo "$symbols" |
    awk '$0 ~ /[[:space:]]\.(data|bss|tdata|tbss)[.[:space:]]/ && $0 !~ /\.data\.rel\.ro/' |
    grep -v -e 'DW\.ref\.__gxx_personality_v0' -e 'DW\.ref\._ZTI' -e '^[0-9a-f]* l *d ' || true)
if [ -n "$found" ]; then
    echo "writable data in the core library:"
    echo "$found"
    exit 1
fi
echo "no writable globals"
