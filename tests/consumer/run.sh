#!/usr/bin/env bash
# Builds this directory against an installed package as an outside project would
# (find_package, and pkg-config, with -static for mingw-w64) and runs the results. Without
# --prefix it installs the preset's build into a staging prefix first.
# Usage: run.sh linux|win32 [--prefix DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "${here}/../.." && pwd)
preset=$1
build="${root}/build/${preset}"
if [ "${2:-}" = --prefix ]; then
    stage=$(cd "$3" && pwd)
    out=$(mktemp -d)
    trap 'rm -rf "${out}"' EXIT
else
    stage="${build}/consumer-stage"
    out="${build}/consumer-build"
    rm -rf "${stage}" "${out}"
    cmake --install "${build}" --prefix "${stage}" >/dev/null
fi
lib="${stage}/lib"
# Only the package's own .pc files are seen.
pc() { PKG_CONFIG_LIBDIR="${lib}/pkgconfig" pkg-config "$@"; }

args=(-G Ninja -S "${here}" -B "${out}" -DCMAKE_PREFIX_PATH="${stage}" -DCMAKE_BUILD_TYPE=Release)
[ "${preset}" = win32 ] && args+=(-DCMAKE_TOOLCHAIN_FILE="${root}/cmake/mingw-i686.cmake")
cmake "${args[@]}" >/dev/null
cmake --build "${out}" >/dev/null

case "${preset}" in
linux)
    # The package is found only through the staging prefix: nothing of the build tree leaks in.
    LD_LIBRARY_PATH="${lib}" "${out}/consumer"
    # shellcheck disable=SC2046
    g++ -std=c++17 "${here}/main.cpp" -o "${out}/consumer-pc" $(pc --cflags --libs KezTrace2)
    LD_LIBRARY_PATH="${lib}" "${out}/consumer-pc"
    ;;
win32)
    # The DLL must sit beside the executable; the runtime is linked in (-static).
    cp "${stage}/bin/KezTrace2.dll" "${out}/"
    # shellcheck disable=SC2046
    i686-w64-mingw32-g++-posix -std=c++17 -static "${here}/main.cpp" -o "${out}/consumer-pc.exe" \
        $(pc --cflags --libs KezTrace2)
    (cd "${out}" && WINEDEBUG=-all wine consumer.exe && WINEDEBUG=-all wine consumer-pc.exe)
    ;;
*) echo "usage: $0 linux|win32 [--prefix DIR]" >&2; exit 2 ;;
esac
