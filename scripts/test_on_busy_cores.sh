#!/usr/bin/env bash
# Runs the whole test command on a clean clone pinned to two cores, with two busy loops on
# the same cores, to show that no test depends on having the machine to itself.
# Usage: test_on_busy_cores.sh [CORES] [WORK]   CORES as taskset takes them (default 0,1);
# WORK is the folder for the clone and the log (default: a new one under /tmp).
# Prints the run time and the test command's result; exits with that result.
set -uo pipefail
cores=${1:-0,1}
work=${2:-$(mktemp -d /tmp/kez-busy.XXXXXX)}
repo=$(cd "$(dirname "$0")/.." && pwd)

mkdir -p "${work}"
git clone -q "${repo}" "${work}/src" || exit 1
# Its own Wine prefix, so that its wineserver runs on the same two cores.
export WINEPREFIX="${work}/wine"

busy=()
for _ in 1 2; do
    taskset -c "${cores}" sh -c 'while :; do :; done' &
    busy+=($!)
done
trap 'kill "${busy[@]}" 2>/dev/null' EXIT

start=$(date +%s)
taskset -c "${cores}" bash "${work}/src/scripts/test.sh" >"${work}/test.log" 2>&1
result=$?
end=$(date +%s)
echo "cores ${cores}: $(git -C "${work}/src" rev-parse --short HEAD), result ${result}," \
     "$((end - start)) s; log ${work}/test.log"
exit "${result}"
