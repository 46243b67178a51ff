#!/usr/bin/env bash
# Makes the packages from the preset builds (scripts/package.sh --from-presets) and checks
# them as a user meets them:
#  - the Windows zip holds msvc/ and mingw/, each with its DLL (whose version resource names
#    its ABI), import library, headers, host kit sources and debug symbols; the tools as .exe;
#  - the Linux tarball holds the library with its versioned soname, headers and tools;
#  - the .deb packages, unpacked with dpkg -x into a scratch root, split as documented, and
#    the outside consumer builds and runs against that root, with and without the host kit;
#  - the shipped Linux library reads its test-parameter files from the documented default.
# Usage: check_packages.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "${here}/../.." && pwd)
version=$(sed -n 's/^project(KezTrace2 VERSION \([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' "${root}/CMakeLists.txt")
major=${version%%.*}
packages=${root}/build/packages
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

bash "${root}/scripts/package.sh" --from-presets > /dev/null

# has LISTING ENTRY...: every entry is in the listing (one path a line).
has() {
    local listing=$1 e; shift
    for e in "$@"; do
        grep -qxF "${e}" <<< "${listing}" || fail "missing from the package: ${e}"
    done
}

zip=${packages}/KezTrace2-${version}-win32.zip
z=KezTrace2-${version}-win32
listing=$(unzip -Z1 "${zip}")
for flavour in msvc mingw; do
    has "${listing}" "${z}/${flavour}/bin/KezTrace2.dll" "${z}/${flavour}/include/KezTrace2/kez_version.h" \
        "${z}/${flavour}/include/KezTrace2/trace/trace_log.h" "${z}/${flavour}/include/KezTrace2/host/trace_macros.h" \
        "${z}/${flavour}/include/KezTrace2/host/console_listener.cpp" \
        "${z}/${flavour}/lib/cmake/KezTrace2/KezTrace2Config.cmake" "${z}/${flavour}/lib/cmake/KezTrace2/KezTrace2HostSources.cmake"
done
has "${listing}" "${z}/README.md" "${z}/msvc/lib/KezTrace2.lib" "${z}/msvc/bin/KezTrace2.pdb" \
    "${z}/mingw/lib/KezTrace2.dll.a" "${z}/mingw/bin/KezTrace2.dll.debug" "${z}/mingw/lib/libKezTrace2Host.a" \
    "${z}/mingw/lib/pkgconfig/KezTrace2.pc" "${z}/mingw/lib/pkgconfig/KezTrace2Host.pc" \
    "${z}/mingw/bin/kez-report.exe" "${z}/mingw/bin/kez-cfg.exe" "${z}/mingw/bin/kez-demo.exe"
unzip -q "${zip}" -d "${work}/zip"
for pair in "msvc:Microsoft C++ ABI" "mingw:GNU C++ ABI, mingw-w64"; do
    i686-w64-mingw32-windres -i "${work}/zip/${z}/${pair%%:*}/bin/KezTrace2.dll" -O rc |
        grep -qF "VALUE \"FileDescription\", \"KezTrace2 (${pair#*:})\"" || fail "${pair%%:*}/bin/KezTrace2.dll is not the ${pair#*:} build"
done
echo "$(basename "${zip}"): msvc/ and mingw/ complete, each DLL names its ABI ($(du -k "${zip}" | cut -f1) KB)"

tgz=${packages}/KezTrace2-${version}-Linux.tar.gz
t=KezTrace2-${version}-Linux
listing=$(tar -tzf "${tgz}")
has "${listing}" "${t}/lib/libKezTrace2.so.${version}" "${t}/lib/libKezTrace2.so.${major}" "${t}/lib/libKezTrace2.so" \
    "${t}/lib/libKezTrace2.so.${version}.debug" "${t}/include/KezTrace2/kez_version.h" "${t}/bin/kez-report" \
    "${t}/lib/pkgconfig/KezTrace2.pc"
echo "$(basename "${tgz}"): library, soname links, debug file, headers and tools ($(du -k "${tgz}" | cut -f1) KB)"

# The .deb packages, each unpacked on its own to see what it holds, then all into one root.
declare -A want=(
    [libkeztrace2-${major}]="./usr/lib/libKezTrace2.so.${version} ./usr/lib/libKezTrace2.so.${major}"
    [libkeztrace2-dev]="./usr/lib/libKezTrace2.so ./usr/include/KezTrace2/trace/trace_log.h ./usr/lib/cmake/KezTrace2/KezTrace2Config.cmake ./usr/lib/pkgconfig/KezTrace2.pc ./usr/lib/pkgconfig/KezTrace2Host.pc ./usr/lib/libKezTrace2Host.a"
    [keztrace2-tools]="./usr/bin/kez-report ./usr/bin/kez-cfg ./usr/bin/kez-demo"
    [libkeztrace2-${major}-dbg]="./usr/lib/libKezTrace2.so.${version}.debug"
)
for name in "${!want[@]}"; do
    deb=$(ls "${packages}/${name}_${version}_"*.deb 2>/dev/null | head -n1)
    [ -n "${deb}" ] || fail "no package ${name}"
    # shellcheck disable=SC2086
    has "$(dpkg-deb -c "${deb}" | awk '{print $6}')" ${want[${name}]}
    dpkg -x "${deb}" "${work}/root"
    echo "$(basename "${deb}"): $(dpkg-deb -f "${deb}" Depends) ($(du -k "${deb}" | cut -f1) KB)"
done
dpkg-deb -c "${packages}/libkeztrace2-${major}_${version}_"*.deb | grep -q include/ && fail "the runtime package holds headers"
so=${work}/root/usr/lib/libKezTrace2.so.${version}
[ "$(readelf -d "${so}" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')" = "libKezTrace2.so.${major}" ] ||
    fail "the packaged library has no versioned soname"
! objdump -h "${so}" | grep -qF .debug_info || fail "the packaged library is not stripped"
objdump -h "${so}" | grep -qF .gnu_debuglink || fail "the packaged library has no debug link"
strings "${so}" | grep -qxF /var/tmp/LogOutPut/EncParam.txt ||
    fail "the packaged library does not read /var/tmp/LogOutPut/EncParam.txt"
! strings "${so}" | grep -qF "${root}" || fail "the packaged library names the build tree"

bash "${here}/run.sh" linux --prefix "${work}/root/usr"
LD_LIBRARY_PATH="${work}/root/usr/lib" "${work}/root/usr/bin/kez-report" --version
echo "the outside consumer builds and runs against the unpacked .deb packages, with and without the host kit"
