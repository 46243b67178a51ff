#!/bin/sh
# Checks the version gate's model with spin: "safety" (no freed version used, no state where
# nothing can move; seconds) or "all" (also: every writer returns, under weak fairness; about
# a minute). Needs spin and a C compiler.
set -eu
what="${1:-safety}"
model="$(cd "$(dirname "$0")" && pwd)/version_gate.pml"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
spin -a "$model" >/dev/null

check() {  # $1: what it shows; the rest: pan's options
    label="$1"; shift
    ./pan "$@" >out.txt 2>&1 || true
    if grep -q "errors: 0" out.txt && ! grep -q "pan:1" out.txt; then
        echo "$label: holds ($(grep -o '[0-9]* states, stored' out.txt))"
    else
        cat out.txt
        echo "$label: VIOLATED" >&2
        exit 1
    fi
}

cc -O2 -DNOCLAIM -DSAFETY -DCOLLAPSE -o pan pan.c
check "no freed version used, nothing stuck" -m1000000 -w24
if [ "$what" = all ]; then
    cc -O2 -DCOLLAPSE -DNFAIR=3 -o pan pan.c
    check "every writer returns" -a -f -m1000000 -w26
fi
