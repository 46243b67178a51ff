#!/usr/bin/env bash
# Lists the symbols that the built library exports and compares them with the expected
# public interface (demangled, sorted). Usage: check_exports.sh linux|win32 [--print]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "${here}/../.." && pwd)
preset=$1

case "${preset}" in
linux)
    lib="${root}/build/linux/libKezTrace2.so"
    # Defined dynamic symbols, less the linker's own section markers.
    actual=$(nm -D --defined-only "${lib}" | awk '{print $3}' | grep -v -E '^(_init|_fini|_edata|_end|__bss_start)$' |
             c++filt | sort)
    ;;
win32)
    lib="${root}/build/win32/KezTrace2.dll"
    # The name pointer table of the export directory.
    actual=$(i686-w64-mingw32-objdump -p "${lib}" |
             awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^[ \t]*\[/ {print $NF; next} on && !/^[ \t]*\[/ {on=0}' |
             c++filt | sort)
    ;;
*) echo "usage: $0 linux|win32 [--print]" >&2; exit 2 ;;
esac

if [ "${2:-}" = --print ]; then
    printf '%s\n' "${actual}"
    exit 0
fi

expected=$(grep -v '^#' "${here}/${preset}.txt" | sed '/^$/d' | sort)
if [ "${actual}" != "${expected}" ]; then
    echo "exports of ${lib} differ from ${here}/${preset}.txt (< expected, > actual):"
    diff <(printf '%s\n' "${expected}") <(printf '%s\n' "${actual}") || true
    exit 1
fi
echo "exports of ${preset}: $(printf '%s\n' "${actual}" | wc -l) symbols, as expected"
