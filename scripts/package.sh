#!/usr/bin/env bash
# Makes the release archives and packages with CPack, into build/packages/:
#   KezTrace2-<version>-win32.zip     msvc/ (Microsoft C++ ABI) and mingw/ (GNU C++ ABI), each
#                                     with bin, lib, include and debug symbols; the tools in mingw/bin
#   KezTrace2-<version>-Linux.tar.gz  the Linux install tree, tools and debug files included
#   *.deb                             libkeztrace2-<major>, libkeztrace2-dev, keztrace2-tools
#                                     and libkeztrace2-<major>-dbg, the library in the multiarch
#                                     folder, each with Debian's copyright and changelog; the
#                                     tools with manual pages (help2man) and bash completion
# Usage: [JOBS=n] package.sh [--from-presets]
#   By default it configures and builds trees of its own (build/package-*, no tests);
#   --from-presets packages the trees that the presets linux, win32 and win32-msvc built.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=${root}/build/packages

if [ "${1:-}" = --from-presets ]; then
    linux=build/linux mingw=build/win32 msvc=build/win32-msvc
else
    bash scripts/deps.sh package
    linux=build/package-linux mingw=build/package-win32 msvc=build/package-win32-msvc
    common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEZ_BUILD_TESTS=OFF -DKEZ_BUILD_BENCH=OFF)
    cmake -S . -B "${linux}" "${common[@]}" >/dev/null
    cmake -S . -B "${mingw}" "${common[@]}" -DCMAKE_TOOLCHAIN_FILE="${root}/cmake/mingw-i686.cmake" >/dev/null
    cmake -S . -B "${msvc}" "${common[@]}" -DCMAKE_TOOLCHAIN_FILE="${root}/cmake/clang-msvc-i686.cmake" \
        -DKEZ_BUILD_TOOLS=OFF >/dev/null
    for b in "${linux}" "${mingw}" "${msvc}"; do
        cmake --build "${b}" -j "${JOBS:-$(nproc)}" >/dev/null
    done
fi

rm -rf "${out}"
mkdir -p "${out}/zip-top"
cp README.md "${out}/zip-top/"

# cpack's own notes (the shlibs scan meets the debug files too) go to a log, shown on failure.
log=${out}/cpack.log
cpack_in() {
    local dir=$1; shift
    (cd "${dir}" && cpack -B "${out}" "$@") >> "${log}" 2>&1 || { cat "${log}" >&2; exit 1; }
}
cpack_in "${linux}" -G "TGZ;DEB"
# One zip of both Windows builds, each installed into a folder of its own.
cpack_in "${mingw}" -G ZIP \
    -D "CPACK_INSTALL_CMAKE_PROJECTS=${root}/${mingw};KezTrace2;ALL;/mingw;${root}/${msvc};KezTrace2;ALL;/msvc" \
    -D "CPACK_INSTALLED_DIRECTORIES=${out}/zip-top;."
rm -rf "${out}/_CPack_Packages" "${out}/zip-top" "${log}"
ls -1 "${out}"/*.zip "${out}"/*.tar.gz "${out}"/*.deb
