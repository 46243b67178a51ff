#!/usr/bin/env bash
# Builds the consumer in this folder against an installed package as an outside host would,
# once for each way of linking it, and runs each result:
#   library       the library alone, with find_package and with pkg-config (KezTrace2)
#   host          the static host kit, with find_package and with pkg-config (KezTrace2Host)
#   host_sources  the kit's sources compiled by the consumer (on Linux with clang, whose
#                 default standard is older than the kit's C++17)
# Also checks that find_package names what is missing when a component is not there, and
# builds the examples (examples/) against the same package and runs each, checking what it
# wrote: the Microsoft-ABI host for win32-msvc, the others for linux and win32.
# win32-msvc: the package has the kit's sources only, and there is no standard library for
# that ABI here, so the sources' target is configured, not built.
# Without --prefix it installs the preset's build into a staging prefix first.
# Usage: run.sh linux|win32|win32-msvc [--prefix DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "${here}/../.." && pwd)
preset=${1:-}
case "${preset}" in
linux | win32 | win32-msvc) ;;
*) echo "usage: $0 linux|win32|win32-msvc [--prefix DIR]" >&2; exit 2 ;;
esac
build="${root}/build/${preset}"
if [ "${2:-}" = --prefix ]; then
    stage=$(cd "$3" && pwd)
    work=$(mktemp -d)
    trap 'rm -rf "${work}"' EXIT
else
    stage="${build}/consumer-stage"
    work="${build}/consumer-build"
    rm -rf "${stage}" "${work}"
    cmake --install "${build}" --prefix "${stage}" >/dev/null
fi
mkdir -p "${work}"
# lib/ or, on Debian, the multiarch folder below it.
lib=$(dirname "$(find "${stage}/lib" -maxdepth 2 -type d -name pkgconfig | head -n1)")
# Only the package's own .pc files are seen.
pc() { PKG_CONFIG_LIBDIR="${lib}/pkgconfig" pkg-config "$@"; }

# configure LINKS [cmake args...]: configures a build of this folder into ${work}/LINKS.
configure() {
    local links=$1; shift
    cmake -G Ninja -S "${here}" -B "${work}/${links}" -DCMAKE_PREFIX_PATH="${stage}" -DCMAKE_BUILD_TYPE=Release \
        -DKEZ_CONSUMER_LINKS="${links}" "$@"
}

# expect_not_found COMPONENT TEXT [cmake args...]: configuring fails and says TEXT.
expect_not_found() {
    local links=$1 text=$2 log; shift 2
    if log=$(configure "${links}" "$@" 2>&1); then
        echo "FAILED: find_package(KezTrace2 COMPONENTS ${links}) succeeded"; exit 1
    fi
    grep -qF "${text}" <<< "$(tr -s ' \n' ' ' <<< "${log}")" || {
        echo "FAILED: no \"${text}\" in:"; echo "${log}"; exit 1; }
    echo "find_package(KezTrace2 COMPONENTS ${links}) fails and says: ${text}"
}

# run DIR PROGRAM: runs the program in its folder, where it writes its trace file. The package
# is found only through the staging prefix: nothing of the build tree leaks in. On Windows the
# DLL must sit beside the executable; the runtime is linked in (-static).
run() {
    if [ "${preset}" = win32 ]; then
        cp "${stage}/bin/KezTrace2.dll" "$1/"
        (cd "$1" && WINEDEBUG=-all wine "$2.exe")
    else
        (cd "$1" && LD_LIBRARY_PATH="${lib}" "./$2")
    fi
}

# build_and_run LINKS [cmake args...]
build_and_run() {
    local links=$1; shift
    configure "${links}" "$@" >/dev/null
    cmake --build "${work}/${links}" >/dev/null
    run "${work}/${links}" consumer
}

# with_pkg_config LINKS [pkg-config args...]: compiles main.cpp with what pkg-config gives
# into ${work}/LINKS and runs it.
with_pkg_config() {
    local links=$1 cxx=(g++ -std=c++17) given flags; shift
    [ "${preset}" = win32 ] && cxx=(i686-w64-mingw32-g++-posix -std=c++17 -static)
    [ "${links}" = library ] || cxx+=(-DKEZ_CONSUMER_HOST_KIT)
    given=$(pc --cflags --libs "$@")
    read -ra flags <<< "${given}"
    mkdir -p "${work}/${links}"
    "${cxx[@]}" "${here}/main.cpp" -o "${work}/${links}/consumer-pc$([ "${preset}" = win32 ] && echo .exe)" "${flags[@]}"
    run "${work}/${links}" consumer-pc
}

fail() { echo "FAILED: $*"; exit 1; }

# run_example DIR PROGRAM [ARGS...]: as run, with arguments, under Wine for both Windows builds.
run_example() {
    local dir=$1 program=$2; shift 2
    if [ "${preset}" = linux ]; then
        (cd "${dir}" && LD_LIBRARY_PATH="${lib}" "./${program}" "$@")
    else
        cp "${stage}/bin/KezTrace2.dll" "${dir}/"
        (cd "${dir}" && WINEDEBUG=-all wine "${program}.exe" "$@")
    fi
}

# The examples, configured with the preset's toolchain (ARGS), built and run.
examples() {
    local dir=${work}/examples out
    rm -rf "${dir}"
    cmake -G Ninja -S "${root}/examples" -B "${dir}" -DCMAKE_PREFIX_PATH="${stage}" -DCMAKE_BUILD_TYPE=Release \
        "$@" >/dev/null
    cmake --build "${dir}" >/dev/null
    if [ "${preset}" = win32-msvc ]; then
        out=$(run_example "${dir}" msvc_host | tr -d '\r')
        for want in "0 [Host] started with the Microsoft-ABI build" "2 [Host] ---------- Exiting  [Call] ----------" \
            "audio packets sent: 50"; do
            grep -qxF "${want}" <<< "${out}" || fail "msvc_host did not print \"${want}\": ${out}"
        done
        echo "example msvc_host: built with the Microsoft-ABI package, runs under Wine"
        return
    fi

    rm -rf "${dir}/logs"
    run_example "${dir}" trace_to_file >/dev/null
    local log=${dir}/logs/host.log
    [ -f "${log}" ] || fail "trace_to_file made no logs/host.log"
    head -n1 "${log}" | grep -qF "[KezTrace2Host] configuration: " || fail "no configuration note first in ${log}"
    head -n1 "${log}" | grep -qF "KezTraceCfg.ini, tracelevel 4: levels 0 to 4 pass" ||
        fail "the note does not name the example's file and threshold: $(head -n1 "${log}")"
    for want in "[Host] started" "[Net] connecting to peer-1" "[Net] ---------- Exiting  [Connect] ----------" \
        "[Host] 48213 frames sent"; do
        grep -qF "${want}" "${log}" || fail "trace_to_file's log lacks \"${want}\""
    done
    echo "example trace_to_file: made logs/, wrote the note, the scope's exit line and every line"

    out=$(run_example "${dir}" call_report | tr -d '\r')
    local counted recorded
    counted=$(sed -n 's/^audio packets sent: \([0-9]*\) counted, .*/\1/p' <<< "${out}")
    recorded=$(sed -n 's/^audio packets sent: [0-9]* counted, \([0-9]*\) in the record$/\1/p' <<< "${out}")
    [ -n "${counted}" ] && [ "${counted}" = "${recorded}" ] || fail "call_report: ${out}"
    [ "$(stat -c %s "${dir}/call-report.bin")" = 384 ] || fail "call_report wrote no 384-byte record"
    if [ -x "${stage}/bin/kez-report" ]; then
        out=$(LD_LIBRARY_PATH="${lib}" "${stage}/bin/kez-report" "${dir}/call-report.bin")
        grep -qx "Record 1 of 1, bytes 0-383" <<< "${out}" || fail "kez-report does not decode the example's record"
    fi
    echo "example call_report: ${recorded} audio packets in the record as counted; kez-report decodes it"

    rm -rf "${dir}/logs"
    if run_example "${dir}" async_recovery crash >/dev/null 2>&1; then fail "async_recovery crash did not die"; fi
    out=$(run_example "${dir}" async_recovery | tr -d '\r')
    grep -q "lines recovered" <<< "${out}" || fail "async_recovery recovered nothing: ${out}"
    # Each run's 1000 lines are in the log exactly once, the dead run's partly as [recovered].
    tr -d '\r' < "${dir}/logs/async.log" | sed -n 's/.*\[Media\] frame \([0-9]*\) sent$/\1/p' | sort -n | uniq -c |
        awk '$1 != 2 { bad = 1 } END { exit (NR == 1000 && !bad) ? 0 : 1 }' ||
        fail "async_recovery: a line is missing or twice in logs/async.log"
    grep -qF "[recovered] [Media] frame" "${dir}/logs/async.log" || fail "async_recovery: no line marked [recovered]"
    echo "example async_recovery: ${out%%$'\n'*}; every line of both runs once"
}

case "${preset}" in
linux)
    expect_not_found no_such_part 'KezTrace2 has no component "no_such_part"'
    build_and_run library
    build_and_run host -DCMAKE_CXX_COMPILER=g++
    build_and_run host_sources -DCMAKE_CXX_COMPILER=clang++
    with_pkg_config library KezTrace2
    with_pkg_config host KezTrace2Host
    examples
    ;;
win32)
    mingw=(-DCMAKE_TOOLCHAIN_FILE="${root}/cmake/mingw-i686.cmake")
    for links in library host host_sources; do
        build_and_run "${links}" "${mingw[@]}"
    done
    with_pkg_config library KezTrace2
    with_pkg_config host --static KezTrace2Host
    examples "${mingw[@]}"
    ;;
win32-msvc)
    msvc=(-DCMAKE_TOOLCHAIN_FILE="${root}/cmake/clang-msvc-i686.cmake")
    expect_not_found host 'Use the component "host_sources" and link KezTrace2::host_sources' "${msvc[@]}"
    configure host_sources "${msvc[@]}" >/dev/null
    grep -q 'console_listener.cpp' "${work}/host_sources/build.ninja" ||
        { echo "FAILED: KezTrace2::host_sources brings no sources"; exit 1; }
    echo "find_package(KezTrace2 COMPONENTS host_sources) works with the Microsoft ABI package"
    examples "${msvc[@]}"
    ;;
esac
