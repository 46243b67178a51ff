#!/usr/bin/env bash
# Installs the built package into a staging prefix and builds this directory against it, as
# an outside host would, then runs the result. Usage: run.sh linux|win32 [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "${here}/../../.." && pwd)
preset=$1
build=$(cd "${2:-${root}/build/${preset}}" && pwd)
stage="${build}/host-consumer-stage"
out="${build}/host-consumer-build"
rm -rf "${stage}" "${out}"
cmake --install "${build}" --prefix "${stage}" >/dev/null
test -f "${stage}/lib/cmake/KezTrace2/KezTrace2HostTargets.cmake"

args=(-G Ninja -S "${here}" -B "${out}" -DCMAKE_PREFIX_PATH="${stage}" -DCMAKE_BUILD_TYPE=Release)
[ "${preset}" = win32 ] && args+=(-DCMAKE_TOOLCHAIN_FILE="${root}/cmake/mingw-i686.cmake")
cmake "${args[@]}" >/dev/null
cmake --build "${out}" >/dev/null

case "${preset}" in
linux)
    (cd "${out}" && LD_LIBRARY_PATH="${stage}/lib" ./host_consumer)
    ;;
win32)
    cp "${stage}/bin/KezTrace2.dll" "${out}/"
    (cd "${out}" && WINEDEBUG=-all wine host_consumer.exe)
    ;;
*) echo "usage: $0 linux|win32 [build-dir]" >&2; exit 2 ;;
esac
