#!/usr/bin/env bash
# Installs the built library into a staging prefix, builds this directory against it as an
# outside project would (find_package, and pkg-config on Linux) and runs the result.
# Usage: run.sh linux|win32
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "${here}/../.." && pwd)
preset=$1
build="${root}/build/${preset}"
stage="${build}/consumer-stage"
out="${build}/consumer-build"
rm -rf "${stage}" "${out}"
cmake --install "${build}" --prefix "${stage}" >/dev/null

args=(-G Ninja -S "${here}" -B "${out}" -DCMAKE_PREFIX_PATH="${stage}" -DCMAKE_BUILD_TYPE=Release)
[ "${preset}" = win32 ] && args+=(-DCMAKE_TOOLCHAIN_FILE="${root}/cmake/mingw-i686.cmake")
cmake "${args[@]}" >/dev/null
cmake --build "${out}" >/dev/null

case "${preset}" in
linux)
    # The package is found only through the staging prefix: nothing of the build tree leaks in.
    LD_LIBRARY_PATH="${stage}/lib" "${out}/consumer"
    PKG_CONFIG_PATH="${stage}/lib/pkgconfig" pkg-config --exists KezTrace2
    # shellcheck disable=SC2046
    g++ -std=c++17 "${here}/main.cpp" -o "${out}/consumer-pc" \
        $(PKG_CONFIG_PATH="${stage}/lib/pkgconfig" pkg-config --cflags --libs KezTrace2)
    LD_LIBRARY_PATH="${stage}/lib" "${out}/consumer-pc"
    ;;
win32)
    cp "${stage}/bin/KezTrace2.dll" "${out}/"
    (cd "${out}" && WINEDEBUG=-all wine consumer.exe)
    ;;
esac
