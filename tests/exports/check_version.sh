#!/usr/bin/env bash
# The project's one version, where users look for it: kez_version.h, the Linux soname and
# its links, the version resource of the Windows DLL and of every tool (with the ABI in the
# description), and the tools' --version. Usage: check_version.sh linux|win32|win32-msvc
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "${here}/../.." && pwd)
preset=$1
build=${root}/build/${preset}
version=$(sed -n 's/^project(KezTrace2 VERSION \([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' "${root}/CMakeLists.txt")
IFS=. read -r major minor patch <<< "${version}"
fail() { echo "FAILED: $*"; exit 1; }

# The header's macros, as a compiler sees them.
seen=$(printf '#include "kez_version.h"\nKEZTRACE2_VERSION_MAJOR KEZTRACE2_VERSION_MINOR KEZTRACE2_VERSION_PATCH KEZTRACE2_VERSION_STRING\n' |
       cpp -P -I "${build}/generated/version" | tr -s ' ')
[ "${seen}" = "${major} ${minor} ${patch} \"${version}\"" ] || fail "kez_version.h gives ${seen}, expected ${version}"

tools=(kez-cfg kez-demo kez-report)
abi="GNU C++ ABI, mingw-w64"

# check_resource FILE DESCRIPTION: the VERSIONINFO resource, read back from the PE file.
check_resource() {
    local rc
    rc=$(i686-w64-mingw32-windres -i "$1" -O rc) || fail "no resources in $1"
    for want in "FILEVERSION ${major}, ${minor}, ${patch}, 0" "PRODUCTVERSION ${major}, ${minor}, ${patch}, 0" \
                "VALUE \"FileVersion\", \"${version}\"" "VALUE \"ProductVersion\", \"${version}\"" \
                "VALUE \"ProductName\", \"KezTrace2\"" "VALUE \"FileDescription\", \"$2\""; do
        grep -qF "${want}" <<< "${rc}" || fail "$1: no ${want} in its version resource"
    done
    echo "$(basename "$1"): version ${version}, \"$2\""
}

# check_tool_versions [EMULATOR...]: every tool answers --version with its name and the version.
check_tool_versions() {
    local t out
    for t in "${tools[@]}"; do
        out=$("$@" "${build}/tools/${t}/${t}${suffix}" --version | tr -d '\r')
        [ "${out}" = "${t} ${version} (KezTrace2, ${abi})" ] || fail "${t} --version printed \"${out}\""
    done
    echo "${tools[*]} --version: ${version} (${abi})"
}

case "${preset}" in
linux)
    lib=${build}/libKezTrace2.so
    soname=$(readelf -d "${lib}" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
    [ "${soname}" = "libKezTrace2.so.${major}" ] || fail "soname is \"${soname}\""
    [ "$(readlink "${lib}")" = "libKezTrace2.so.${major}" ] || fail "libKezTrace2.so does not point at the soname"
    [ "$(readlink "${lib}.${major}")" = "libKezTrace2.so.${version}" ] || fail "the soname does not point at the file"
    echo "soname ${soname} -> libKezTrace2.so.${version}"
    abi="GNU C++ ABI, Linux" suffix=""
    check_tool_versions
    ;;
win32)
    check_resource "${build}/KezTrace2.dll" "KezTrace2 (${abi})"
    for t in "${tools[@]}"; do
        check_resource "${build}/tools/${t}/${t}.exe" "${t}, KezTrace2 (${abi})"
    done
    suffix=.exe
    check_tool_versions env WINEDEBUG=-all wine
    ;;
win32-msvc)
    check_resource "${build}/KezTrace2.dll" "KezTrace2 (Microsoft C++ ABI)"
    ;;
*) echo "usage: $0 linux|win32|win32-msvc" >&2; exit 2 ;;
esac
