#!/usr/bin/env bash
# Installs the win32-msvc build into a fresh prefix and uses it as a host project would:
#  - bin/KezTrace2.dll, lib/KezTrace2.lib and the public headers are there;
#  - each public header compiles on its own in MSVC mode, with and without the window handle
#    declared before it as <windows.h> declares it, and (with mingw-w64's compiler, since its
#    <windows.h> does not build in clang's MSVC mode) after the real <windows.h>;
#  - the host test, built from the installed headers and import library only, runs under Wine
#    and prints the expected text.
# Usage: check_install_msvc.sh <build dir> <clang++> <import library dir>
set -euo pipefail
build=$1 cxx=$2 implibs=$3
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "${here}/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
prefix=${work}/prefix

cmake --install "${build}" --prefix "${prefix}" > /dev/null
for f in bin/KezTrace2.dll lib/KezTrace2.lib include/KezTrace2/kez_api.h; do
    [ -f "${prefix}/${f}" ] || { echo "not installed: ${f}"; exit 1; }
done
inc=${prefix}/include/KezTrace2
msvc=(--target=i686-pc-windows-msvc -fms-extensions -fno-exceptions -fno-rtti -nostdinc++ -std=c++17
      -Wall -Wextra -Werror)

headers=(kez_api.h trace/trace_log.h report/report.h hooks/hooks.h)
for h in "${headers[@]}"; do
    printf '#include "%s"\n' "${h}" > "${work}/alone.cpp"
    printf '#include "%s"\n#include "%s"\n' "${here}/handle_prelude.h" "${h}" > "${work}/prelude.cpp"
    printf '#include <windows.h>\n#include "%s"\n' "${h}" > "${work}/windows.cpp"
    "${cxx}" "${msvc[@]}" -I"${inc}" -fsyntax-only "${work}/alone.cpp"
    "${cxx}" "${msvc[@]}" -I"${inc}" -fsyntax-only "${work}/prelude.cpp"
    if command -v i686-w64-mingw32-g++-posix > /dev/null; then
        i686-w64-mingw32-g++-posix -std=c++17 -Wall -Wextra -Werror -I"${inc}" -fsyntax-only "${work}/windows.cpp"
    fi
done
echo "installed headers compile alone, after the handle declaration and after <windows.h>"

# The host, from the installed tree only (its own runtime stand-ins come from the sources).
run=${work}/run
mkdir -p "${run}"
for src in "${here}/host_test.cpp" "${root}/examples/msvc_runtime.cpp" "${root}/platform/msvc_runtime/stack_probe_msvc.cpp"; do
    "${cxx}" "${msvc[@]}" -O2 -I"${inc}" -c "${src}" -o "${work}/$(basename "${src}" .cpp).obj"
done
"${cxx}" --target=i686-pc-windows-msvc -fuse-ld=lld-link -nostdlib -o "${run}/host_test.exe" "${work}"/*.obj \
    "${prefix}/lib/KezTrace2.lib" "${implibs}/libmsvcrt.a" "${implibs}/libkernel32.a" "${implibs}/libuser32.a" \
    -Xlinker /nodefaultlib -Xlinker /safeseh:no -Xlinker /subsystem:console
cp "${prefix}/bin/KezTrace2.dll" "${run}/"
cd "${run}"
cmake -DHOST="${run}/host_test.exe" "-DEMULATOR=env|WINEDEBUG=-all|wine" -DEXPECTED="${here}/host_expected.txt" \
    -DOBSERVED="${run}/host_observed.txt" -P "${here}/run_host_test.cmake"
echo "a host built against the installed package runs every export as expected"
