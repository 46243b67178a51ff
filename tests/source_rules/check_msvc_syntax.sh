#!/usr/bin/env bash
# Every source that goes into the Windows library must compile in MSVC mode without a C++
# standard library, exceptions, RTTI or Windows headers: the same sources are built later as
# an MSVC-ABI DLL, which has none of them.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
gen=$(mktemp -d)
trap 'rm -rf "${gen}"' EXIT
mkdir -p "${gen}/hooks"
echo '#define KEZ_TEST_PARAM_DIR "c:\\LogOutPut\\"' > "${gen}/hooks/test_param_dir.h"

# The arguments: every source of the Windows library, as the build lists them.
sources=("$@")
if [ ${#sources[@]} -eq 0 ]; then
    echo "usage: $0 SOURCE..." >&2
    exit 2
fi
cd "${root}"
failed=0
for f in "${sources[@]}"; do
    if ! clang++ --target=i686-pc-windows-msvc -fms-extensions -fno-exceptions -fno-rtti -nostdinc++ \
            -std=c++17 -DKEZTRACE2_BUILD -I"${root}" -I"${gen}" -fsyntax-only "${f}"; then
        echo "not MSVC-clean: ${f}"
        failed=1
    fi
done
[ ${failed} -eq 0 ] && echo "${#sources[@]} library sources compile in MSVC mode"
exit ${failed}
