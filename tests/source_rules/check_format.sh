#!/usr/bin/env bash
# Every C++ source of the tree is in the house style of .clang-format, so that a change
# shows only what it changes.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "${root}"
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^tests/fuzz/corpus/')
if ! clang-format --dry-run -Werror "${files[@]}"; then
    echo "not formatted: run clang-format -i on the files above" >&2
    exit 1
fi
echo "${#files[@]} sources formatted"
