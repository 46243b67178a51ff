#!/bin/sh
# Counts the kernel waits and event operations (Wine server requests "select" and
# "event_op") that the trace log makes for 1000 delivered lines and for 100 scopes (200
# lines) with filter lists in use: run from the win32 build directory.
#   tests/trace/kernel_calls.sh build/win32/tests/kernel_call_probe/kernel_call_probe.exe
set -eu
probe="$1"
trace="$(mktemp)"
trap 'rm -f "$trace"' EXIT
WINEDEBUG=+server wine "$probe" 2>"$trace" >/dev/null || { echo "the probe failed" >&2; exit 1; }
awk '
    /create_event\(/ && /KezKernelCallsBegin/ { span = "1000 lines"; split($1, t, ":"); thread = t[1]; next }
    /create_event\(/ && /KezKernelCallsLines/ { span = "100 scopes"; next }
    /create_event\(/ && /KezKernelCallsEnd/ { span = ""; next }
    span != "" && index($1, thread ":") == 1 && ($2 ~ /^select\(/ || $2 ~ /^event_op\(/) { n[span]++ }
    END { printf "1000 lines: %d select/event_op requests\n100 scopes: %d select/event_op requests\n", n["1000 lines"], n["100 scopes"] }
' "$trace"
