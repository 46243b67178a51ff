#!/usr/bin/env bash
# The export table of the Microsoft-ABI KezTrace2.dll must equal the public interface, derived
# with the same compiler in MSVC mode (names compared mangled, exactly):
#  - the imports of a host that uses every function and member of the public headers
#    (export_reference.cpp);
#  - the inline members that the compiler itself exports with an exported class (the implicit
#    assignment operators), read from the export directives of the headers compiled as the
#    library compiles them;
#  - the virtual function table of each exported class with a virtual destructor, which the
#    Microsoft ABI exports with the class.
# Usage: check_exports_msvc.sh <clang++> <KezTrace2.dll> <source dir> [extra compiler flags...]
set -euo pipefail
cxx=$1 dll=$2 root=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT

flags=(--target=i686-pc-windows-msvc -fms-extensions -fno-exceptions -fno-rtti -nostdinc++ -std=c++17 -I"${root}" "$@")
"${cxx}" "${flags[@]}" -c "${here}/export_reference.cpp" -o "${work}/reference.obj"
printf '#include "%s"\n' hooks/hooks.h report/report.h trace/trace_log.h > "${work}/headers.cpp"
"${cxx}" "${flags[@]}" -DKEZTRACE2_BUILD -c "${work}/headers.cpp" -o "${work}/headers.obj"

# Imports of the host: __imp_ and the name as the DLL exports it. A C function would carry the
# x86 underscore (and @n for __stdcall) in the object; the export table has neither.
llvm-nm -u "${work}/reference.obj" | awk '{print $NF}' | sed -n 's/^__imp_//p' |
    sed -E '/^\?/!{s/^_//; s/@[0-9]+$//}' > "${work}/imports"
{
    cat "${work}/imports"
    llvm-readobj --coff-directives "${work}/headers.obj" | grep -o '/EXPORT:"[^"]*"' | sed -E 's|/EXPORT:"(.*)"|\1|'
    sed -n -E 's/^\?\?1([A-Za-z0-9_]+)@@UAE@XZ$/??_7\1@@6B@/p' "${work}/imports"
} | sort -u > "${work}/expected"
llvm-readobj --coff-exports "${dll}" | sed -n 's/^ *Name: \(..*\)$/\1/p' | sort > "${work}/actual"

if ! diff -u "${work}/expected" "${work}/actual" > "${work}/diff"; then
    echo "exports of ${dll} differ from the imports of export_reference.cpp (- missing, + extra):"
    tail -n +3 "${work}/diff"
    exit 1
fi
echo "exports of ${dll}: $(wc -l < "${work}/actual") symbols, the public interface exactly"
