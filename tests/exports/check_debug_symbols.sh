#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks its debug information as a customer's
# crash would need it:
#  - GNU builds (linux, win32): every installed binary is stripped and carries a debug link
#    to <file>.debug beside it, and gdb finds the source line of an internal (not exported)
#    function of the library through that file, and not without it;
#  - Microsoft ABI (win32-msvc): KezTrace2.pdb lies beside the DLL, the DLL names it by file
#    name only, and neither names a directory of the build machine.
# Usage: check_debug_symbols.sh linux|win32|win32-msvc
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "${here}/../.." && pwd)
preset=$1
build=${root}/build/${preset}
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
prefix=${work}/prefix
fail() { echo "FAILED: $*"; exit 1; }
cmake --install "${build}" --prefix "${prefix}" > /dev/null

# The source line gdb gives for the library's OsSetEvent, or nothing.
line_of_internal_function() {
    gdb -nx -batch -ex "info line OsSetEvent" "$1" 2>/dev/null | grep -oE 'of "[^"]*sync_(posix|win32)\.cpp"' || true
}

case "${preset}" in
linux)
    tool=""
    libdir=$(dirname "$(find "${prefix}/lib" -name libKezTrace2.so | head -n1)")  # multiarch
    lib=${libdir}/$(readlink "${libdir}/$(readlink "${libdir}/libKezTrace2.so")")
    ;;
win32)
    tool=i686-w64-mingw32-
    lib=${prefix}/bin/KezTrace2.dll
    ;;
win32-msvc)
    dll=${prefix}/bin/KezTrace2.dll pdb=${prefix}/bin/KezTrace2.pdb
    [ -f "${pdb}" ] || fail "KezTrace2.pdb is not installed beside the DLL"
    named=$(llvm-readobj --coff-debug-directory "${dll}" | sed -n 's/.*PDBFileName: //p')
    [ "${named}" = KezTrace2.pdb ] || fail "the DLL names its PDB \"${named}\""
    ! grep -qaF "${root}" "${dll}" || fail "the DLL names the build directory ${root}"
    files=$(llvm-pdbutil dump -files "${pdb}")
    grep -qF 'platform\sync_win32.cpp' <<< "${files}" || fail "the PDB lists no platform\\sync_win32.cpp"
    ! grep -qF "${root}" <<< "${files}" || fail "the PDB's source files name the build directory"
    echo "KezTrace2.pdb beside the DLL, named by file name only, sources relative to the tree"
    exit 0
    ;;
*) echo "usage: $0 linux|win32|win32-msvc" >&2; exit 2 ;;
esac

mapfile -t binaries < <(echo "${lib}"; find "${prefix}/bin" -type f -name 'kez-*' ! -name '*.debug' | sort)
[ ${#binaries[@]} -ge 4 ] || fail "expected the library and three tools, found ${binaries[*]}"
for b in "${binaries[@]}"; do
    name=$(basename "${b}")
    ! "${tool}objdump" -h "${b}" | grep -qE '\.debug_(info|line)' || fail "${name} is installed with its debug information"
    rm -f "${work}/link"
    "${tool}objcopy" --dump-section ".gnu_debuglink=${work}/link" "${b}" "${work}/scratch" 2>/dev/null || true
    link=$( [ -f "${work}/link" ] && strings -n 1 "${work}/link" | head -n1 || true)
    [ "${link}" = "${name}.debug" ] || fail "${name} links to \"${link}\", not to ${name}.debug"
    [ -s "${b}.debug" ] || fail "${name}.debug is not installed beside ${name}"
done
echo "${#binaries[@]} installed binaries stripped, each with a debug link to its .debug file"

found=$(line_of_internal_function "${lib}")
[ -n "${found}" ] || fail "gdb finds no source line for OsSetEvent in $(basename "${lib}") and its .debug file"
mkdir "${work}/alone"
cp "${lib}" "${work}/alone/"
[ -z "$(line_of_internal_function "${work}/alone/$(basename "${lib}")")" ] ||
    fail "the stripped library alone still has line information"
echo "gdb: OsSetEvent is at a line ${found} (from $(basename "${lib}").debug only)"
