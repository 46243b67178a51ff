#!/usr/bin/env bash
# Builds this directory against an installed package as an outside host would, with the
# static host kit and with the kit's sources (on Linux the latter with clang, whose default
# standard is older than the kit's C++17), and with pkg-config; runs each result. Also checks
# that find_package names what is missing when a component is not there (win32-msvc: the
# package has the sources only). Without --prefix it installs the preset's build first.
# Usage: run.sh linux|win32|win32-msvc [--prefix DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "${here}/../../.." && pwd)
preset=$1
build="${root}/build/${preset}"
if [ "${2:-}" = --prefix ]; then
    stage=$(cd "$3" && pwd)
    work=$(mktemp -d)
    trap 'rm -rf "${work}"' EXIT
else
    stage="${build}/host-consumer-stage"
    work="${build}/host-consumer-build"
    rm -rf "${stage}" "${work}"
    cmake --install "${build}" --prefix "${stage}" >/dev/null
fi
mkdir -p "${work}"
lib="${stage}/lib"
pc() { PKG_CONFIG_LIBDIR="${lib}/pkgconfig" pkg-config "$@"; }

# configure KIT [cmake args...]: configures a build of this directory into ${work}/KIT.
configure() {
    local kit=$1; shift
    cmake -G Ninja -S "${here}" -B "${work}/${kit}" -DCMAKE_PREFIX_PATH="${stage}" -DCMAKE_BUILD_TYPE=Release \
        -DKEZ_CONSUMER_KIT="${kit}" "$@"
}

# expect_not_found KIT TEXT [cmake args...]: configuring fails and says TEXT.
expect_not_found() {
    local kit=$1 text=$2 log; shift 2
    if log=$(configure "${kit}" "$@" 2>&1); then
        echo "FAILED: find_package(KezTrace2 COMPONENTS ${kit}) succeeded"; exit 1
    fi
    grep -qF "${text}" <<< "$(tr -s ' \n' ' ' <<< "${log}")" || {
        echo "FAILED: no \"${text}\" in:"; echo "${log}"; exit 1; }
    echo "find_package(KezTrace2 COMPONENTS ${kit}) fails and says: ${text}"
}

case "${preset}" in
linux)
    expect_not_found no_such_part 'KezTrace2 has no component "no_such_part"'
    configure host -DCMAKE_CXX_COMPILER=g++ >/dev/null
    configure host_sources -DCMAKE_CXX_COMPILER=clang++ >/dev/null
    for kit in host host_sources; do
        cmake --build "${work}/${kit}" >/dev/null
        (cd "${work}/${kit}" && LD_LIBRARY_PATH="${lib}" ./host_consumer)
    done
    # shellcheck disable=SC2046
    g++ -std=c++17 "${here}/main.cpp" -o "${work}/host_consumer_pc" $(pc --cflags --libs KezTrace2Host)
    (cd "${work}" && LD_LIBRARY_PATH="${lib}" ./host_consumer_pc)
    ;;
win32)
    mingw=(-DCMAKE_TOOLCHAIN_FILE="${root}/cmake/mingw-i686.cmake")
    for kit in host host_sources; do
        configure "${kit}" "${mingw[@]}" >/dev/null
        cmake --build "${work}/${kit}" >/dev/null
        cp "${stage}/bin/KezTrace2.dll" "${work}/${kit}/"
    done
    # shellcheck disable=SC2046
    i686-w64-mingw32-g++-posix -std=c++17 -static "${here}/main.cpp" -o "${work}/host/host_consumer_pc.exe" \
        $(pc --cflags --libs --static KezTrace2Host)
    for run in host/host_consumer.exe host_sources/host_consumer.exe host/host_consumer_pc.exe; do
        (cd "${work}/$(dirname "${run}")" && WINEDEBUG=-all wine "$(basename "${run}")")
    done
    ;;
win32-msvc)
    # No standard library for this ABI here: the sources' target is configured, not built.
    msvc=(-DCMAKE_TOOLCHAIN_FILE="${root}/cmake/clang-msvc-i686.cmake")
    expect_not_found host 'Use the component "host_sources" and link KezTrace2::host_sources' "${msvc[@]}"
    configure host_sources "${msvc[@]}" >/dev/null
    grep -q 'console_listener.cpp' "${work}/host_sources/build.ninja" ||
        { echo "FAILED: KezTrace2::host_sources brings no sources"; exit 1; }
    echo "find_package(KezTrace2 COMPONENTS host_sources) works with the Microsoft ABI package"
    ;;
*) echo "usage: $0 linux|win32|win32-msvc [--prefix DIR]" >&2; exit 2 ;;
esac
