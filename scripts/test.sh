#!/usr/bin/env bash
# Builds and runs every test: Linux (plain, ASan+UBSan, TSan, the fuzz harnesses), the 32-bit
# Windows builds (mingw-w64 and the Microsoft ABI) under Wine, the export-list checks, the
# version and debug-symbol checks, the consumer checks and the packages.
# Exits non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test || exit 1

export WINEDEBUG=-all
jobs=$(nproc)
failures=()
passes=0

# Runs one step and records it; returns its result, so that "step build && step test" skips
# the tests of a build that failed.
step() {
    local name=$1; shift
    echo "=== ${name}"
    if "$@"; then
        passes=$((passes + 1))
    else
        failures+=("${name}")
        echo "=== FAILED: ${name}"
        return 1
    fi
}

build_preset() {
    cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "${jobs}"
}

test_preset() {
    # TSan needs a fixed address space layout on kernels with high mmap randomisation.
    if [ "$1" = linux-tsan ]; then
        setarch "$(uname -m)" -R ctest --preset "$1" -j "${jobs}"
    else
        ctest --preset "$1" -j "${jobs}"
    fi
}

# A fresh Wine prefix is made by the first program that runs in it; test programs that start
# together would race to make it, so it is made here, once, before them.
prepare_wine() {
    wineboot --init >/dev/null 2>&1
    wineserver -w
}

for preset in linux linux-asan linux-tsan linux-fuzz win32 win32-msvc; do
    [ "${preset}" = win32 ] && step "wine prefix" prepare_wine
    step "build ${preset}" build_preset "${preset}" && step "test ${preset}" test_preset "${preset}"
    # The static checks read the Linux build's compile commands.
    [ "${preset}" = linux ] && step "tidy linux" bash tests/source_rules/check_tidy.sh build/linux
done

for preset in linux win32; do
    step "exports ${preset}" bash tests/exports/check_exports.sh "${preset}"
done
for preset in linux win32 win32-msvc; do
    step "version ${preset}" bash tests/exports/check_version.sh "${preset}"
    step "debug symbols ${preset}" bash tests/exports/check_debug_symbols.sh "${preset}"
    # The outside consumer: the library alone, the static host kit and the kit's sources.
    step "consumer ${preset}" bash tests/consumer/run.sh "${preset}"
done
step "packages" bash tests/consumer/check_packages.sh

command -v wineserver >/dev/null && wineserver -w

echo
echo "test.sh: ${passes} passed, ${#failures[@]} failed"
if [ ${#failures[@]} -ne 0 ]; then
    printf '  failed: %s\n' "${failures[@]}"
    exit 1
fi
