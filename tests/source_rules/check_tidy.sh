#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over the project's own sources, with the compile
# commands of a configured build folder. Without clang-tidy it says so loudly and passes, so
# that a machine without it can still run the rest.
# Usage: check_tidy.sh BUILD_DIR
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: check_tidy.sh BUILD_DIR}
runner=$(command -v run-clang-tidy || command -v run-clang-tidy-14 || true)
if [ -z "${runner}" ] || ! command -v clang-tidy >/dev/null; then
    echo "check_tidy: *** clang-tidy is not installed: the static checks were NOT run ***" >&2
    exit 0
fi
if [ ! -f "${build}/compile_commands.json" ]; then
    echo "check_tidy: ${build}/compile_commands.json is missing (configure with a preset first)" >&2
    exit 1
fi
jobs=${KEZ_TIDY_JOBS:-$(nproc)}
out=$(mktemp)
trap 'rm -f "${out}"' EXIT
# Only our own folders; the build's generated files and outside sources are not checked. Sign
# conversions are left out as on the clang builds (the compile commands are GCC's).
"${runner}" -p "${build}" -j "${jobs}" -quiet -extra-arg=-Wno-sign-conversion \
    "^${root}/(host|tools|trace|report|platform|hooks|entry_point)" >"${out}" 2>&1
rc=$?
findings=$(sed -E 's/\x1b\[[0-9;]*m//g' "${out}" | grep -E "(warning|error):" | sort -u)
if [ -n "${findings}" ] || [ ${rc} -ne 0 ]; then
    [ -n "${findings}" ] && printf '%s\n' "${findings}"
    [ -z "${findings}" ] && cat "${out}"
    echo "check_tidy: clang-tidy found faults (above)" >&2
    exit 1
fi
echo "check_tidy: clean"
