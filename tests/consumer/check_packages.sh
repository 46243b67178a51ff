#!/usr/bin/env bash
# Makes the packages from the preset builds (scripts/package.sh --from-presets) and checks
# them as a user meets them:
#  - the Windows zip holds msvc/ and mingw/, each with its DLL (whose version resource names
#    its ABI), import library, headers, host kit sources and debug symbols; the tools as .exe;
#  - the Linux tarball holds the library with its versioned soname, headers and tools;
#  - the .deb packages, unpacked with dpkg -x into a scratch root, split as documented, and
#    the outside consumer builds and runs against that root, with and without the host kit;
#  - the shipped Linux library reads its test-parameter files from the documented default;
#  - Debian's conventions: the library in the multiarch folder, no sources under /usr/include
#    (the kit's lie under /usr/share/KezTrace2/host/), headers reachable as <KezTrace2/...>,
#    a manual page and bash completion per tool, copyright and changelog in every package,
#    the README's pictures beside it in the doc folder.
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
multiarch=$(gcc -print-multiarch)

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
        "${z}/${flavour}/share/KezTrace2/host/console_listener.cpp" \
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
l=${t}/lib/${multiarch}
has "${listing}" "${l}/libKezTrace2.so.${version}" "${l}/libKezTrace2.so.${major}" "${l}/libKezTrace2.so" \
    "${l}/libKezTrace2.so.${version}.debug" "${t}/include/KezTrace2/kez_version.h" "${t}/bin/kez-report" \
    "${l}/pkgconfig/KezTrace2.pc"
echo "$(basename "${tgz}"): library, soname links, debug file, headers and tools ($(du -k "${tgz}" | cut -f1) KB)"

# The .deb packages, each unpacked on its own to see what it holds, then all into one root.
l=./usr/lib/${multiarch}
declare -A want=(
    [libkeztrace2-${major}]="${l}/libKezTrace2.so.${version} ${l}/libKezTrace2.so.${major} ./usr/share/doc/KezTrace2/README.md ./usr/share/doc/KezTrace2/CHANGELOG.md"
    [libkeztrace2-dev]="${l}/libKezTrace2.so ./usr/include/KezTrace2/trace/trace_log.h ${l}/cmake/KezTrace2/KezTrace2Config.cmake ${l}/pkgconfig/KezTrace2.pc ${l}/pkgconfig/KezTrace2Host.pc ${l}/libKezTrace2Host.a ./usr/share/KezTrace2/host/console_listener.cpp ./usr/share/KezTrace2/host/platform/append_file_posix.cpp ./usr/share/KezTrace2/examples/CMakeLists.txt"
    [keztrace2-tools]="./usr/bin/kez-report ./usr/bin/kez-cfg ./usr/bin/kez-demo"
    [libkeztrace2-${major}-dbg]="${l}/libKezTrace2.so.${version}.debug"
)
for tool in kez-report kez-cfg kez-demo; do
    want[keztrace2-tools]+=" ./usr/share/man/man1/${tool}.1.gz ./usr/share/bash-completion/completions/${tool}"
done
for name in "${!want[@]}"; do
    want[${name}]+=" ./usr/share/doc/${name}/copyright ./usr/share/doc/${name}/changelog.Debian.gz"
done
for name in "${!want[@]}"; do
    deb=$(ls "${packages}/${name}_${version}_"*.deb 2>/dev/null | head -n1)
    [ -n "${deb}" ] || fail "no package ${name}"
    # shellcheck disable=SC2086
    has "$(dpkg-deb -c "${deb}" | awk '{print $6}')" ${want[${name}]}
    dpkg -x "${deb}" "${work}/root"
    echo "$(basename "${deb}"): $(dpkg-deb -f "${deb}" Depends) ($(du -k "${deb}" | cut -f1) KB)"
done
dpkg-deb -c "${packages}/libkeztrace2-${major}_${version}_"*.deb | grep -q include/ && fail "the runtime package holds headers"
dpkg-deb -c "${packages}/libkeztrace2-dev_${version}_"*.deb | grep -q 'usr/include/.*\.cpp$' &&
    fail "the development package has sources under /usr/include"
so=${work}/root/usr/lib/${multiarch}/libKezTrace2.so.${version}
[ "$(readelf -d "${so}" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')" = "libKezTrace2.so.${major}" ] ||
    fail "the packaged library has no versioned soname"
! objdump -h "${so}" | grep -qF .debug_info || fail "the packaged library is not stripped"
objdump -h "${so}" | grep -qF .gnu_debuglink || fail "the packaged library has no debug link"
strings "${so}" | grep -qxF /var/tmp/LogOutPut/EncParam.txt ||
    fail "the packaged library does not read /var/tmp/LogOutPut/EncParam.txt"
! strings "${so}" | grep -qF "${root}" || fail "the packaged library names the build tree"

usr=${work}/root/usr
for name in "${!want[@]}"; do
    grep -qF "No licence has been granted" "${usr}/share/doc/${name}/copyright" ||
        fail "${name}'s copyright file does not say that no licence has been granted"
    zcat "${usr}/share/doc/${name}/changelog.Debian.gz" | head -n1 | grep -qF "(${version})" ||
        fail "${name}'s changelog does not start with ${version}"
done
doc=${usr}/share/doc/KezTrace2
grep -oE '!\[[^]]*\]\([^)]+\)' "${doc}/README.md" | sed 's/.*(\(.*\))/\1/' | while read -r picture; do
    [ -f "${doc}/${picture}" ] || fail "the installed README's picture ${picture} is not in ${doc}"
done
echo "copyright (no licence granted) and changelog in every package; the README's pictures beside it"

export LD_LIBRARY_PATH=${usr}/lib/${multiarch}
for tool in kez-report kez-cfg kez-demo; do
    page=$(MANWIDTH=80 man -l "${usr}/share/man/man1/${tool}.1.gz" 2>/dev/null)
    grep -q "^NAME" <<< "${page}" && grep -qE "usage: +${tool}" <<< "${page}" || fail "man -l of ${tool}'s page: ${page}"
    # The completion offers what --help lists.
    offered=$(PATH="${usr}/bin:${PATH}" bash -c 'source "$1"; COMP_WORDS=("$2" --); COMP_CWORD=1; _kez_tool
        printf "%s\n" "${COMPREPLY[@]}"' _ "${usr}/share/bash-completion/completions/${tool}" "${tool}")
    for option in $("${usr}/bin/${tool}" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u); do
        grep -qxF -- "${option}" <<< "${offered}" || fail "bash completion of ${tool} does not offer ${option}"
    done
done
echo "man -l shows each tool's page; bash completion offers each tool's options"

# <KezTrace2/...> beside the old form, through pkg-config.
printf '#include <KezTrace2/trace/trace_log.h>\n#include <KezTrace2/host/file_listener.h>\n#include <report/report.h>\nint main() { Log_AddListener(nullptr); return 0; }\n' > "${work}/both_forms.cpp"
# shellcheck disable=SC2046
g++ -std=c++17 "${work}/both_forms.cpp" -o "${work}/both_forms" \
    $(PKG_CONFIG_LIBDIR="${usr}/lib/${multiarch}/pkgconfig" pkg-config --cflags --libs KezTrace2Host)
"${work}/both_forms" || fail "a host including <KezTrace2/...> does not run"
echo "<KezTrace2/trace/trace_log.h> and <report/report.h> both compile through pkg-config"

# The installed README's shell blocks, run as a user with only the packages would: each "$ "
# line of a block with prompts, or each line of one without, in a scratch folder that holds
# the files they name. A block marked "not run by the README check" says why.
readme=${work}/readme
mkdir -p "${readme}/app"
cp /bin/true "${readme}/app/videoclient"  # a host with no KezTraceCfg.ini beside it
(cd "${readme}" && "${usr}/bin/kez-demo" --seed 7 --quiet > /dev/null)
python3 - "${doc}/README.md" "${readme}" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
# The configuration file the README shows is the one its kez-cfg commands read.
open(sys.argv[2] + "/KezTraceCfg.ini", "w").write(re.search(r"`KezTraceCfg.ini`:\n\n```ini\n(.*?)```", text, re.S).group(1))
with open(sys.argv[2] + "/commands", "w") as out:
    for m in re.finditer(r"(<!-- not run by the README check: (.*?) -->\n)?```sh\n(.*?)```", text, re.S):
        lines = m.group(3).splitlines()
        if m.group(1):
            out.write("SKIP %s: %s\n" % (m.group(2), lines[0]))
            continue
        prompted = any(l.startswith("$ ") for l in lines)
        for l in lines:
            if prompted and l.startswith("$ "):
                out.write("RUN " + l[2:] + "\n")
            elif not prompted and l.strip():
                out.write("RUN " + l + "\n")
PY
# The README's first host, compiled as it stands with pkg-config: without a configuration file
# it prints the level-0 line alone, with the README's file beside it the level-1 line too.
python3 - "${doc}/README.md" "${readme}/first_host.cpp" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
open(sys.argv[2], "w").write(re.search(r"A first host, complete:\n\n```cpp\n(.*?)```", text, re.S).group(1))
PY
mkdir -p "${readme}/first"
# shellcheck disable=SC2046
g++ -std=c++17 "${readme}/first_host.cpp" -o "${readme}/first/host" \
    $(PKG_CONFIG_LIBDIR="${usr}/lib/${multiarch}/pkgconfig" pkg-config --cflags --libs KezTrace2)
[ "$(LD_LIBRARY_PATH="${usr}/lib/${multiarch}" "${readme}/first/host")" = "0 [AudioEngine] started" ] ||
    fail "the README's first host does not print its level-0 line alone without a KezTraceCfg.ini"
cp "${readme}/KezTraceCfg.ini" "${readme}/first/"
[ "$(LD_LIBRARY_PATH="${usr}/lib/${multiarch}" "${readme}/first/host")" = $'0 [AudioEngine] started\n1 [AudioEngine] frame 7 of stream cam0' ] ||
    fail "the README's first host does not print both lines with the README's KezTraceCfg.ini"
echo "the README's first host prints what the README says, without and with its KezTraceCfg.ini"

ran=0
while read -r -u 3 kind command; do
    if [ "${kind}" = SKIP ]; then
        echo "README, not run here: ${command}"
        continue
    fi
    code=0
    (cd "${readme}" && PATH="${usr}/bin:${PATH}" bash -c "${command}" < /dev/null > /dev/null 2>"${readme}/stderr") || code=$?
    # kez-cfg's 1 says that it found something to warn of.
    [ "${code}" = 0 ] || { [ "${code}" = 1 ] && [[ ${command} == kez-cfg* ]]; } ||
        fail "the README's command \"${command}\" exits with ${code}: $(cat "${readme}/stderr")"
    ran=$((ran + 1))
done 3< "${readme}/commands"
[ "$(sqlite3 "${readme}/calls.db" "SELECT count(*) FROM calls")" = 3 ] || fail "calls.db does not hold the 3 calls"
echo "the installed README's ${ran} commands run with only the packages; its calls are in SQLite"

bash "${here}/run.sh" linux --prefix "${usr}"
"${usr}/bin/kez-report" --version
echo "the outside consumer and the examples build and run against the unpacked .deb packages"
