#!/bin/sh
# Runs the soak built by the linux preset; arguments go to the program, for example an hour
# with a SIGKILL about every 10 seconds:
#   bench/soak/soak.sh --seconds 3600 --kill-every-ms 10000
set -e
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${KEZ_SOAK_BUILD:-$here/build/linux}
cmake --build "$build" --target soak -j 4 >/dev/null
exec "$build/bench/soak/soak" "$@"
