#!/usr/bin/env bash
# Builds the library, the demo host and kez-report, then runs the demo: a simulated call traced through
# the library, followed by a summary of its call report. Arguments go to the demo
# (try --help). It installs only the compiler, CMake and Ninja (deps.sh build), and the
# build has a directory of its own and leaves out the tests and benchmarks, so that a first
# run fetches and builds only what the demo and the README's next command need
# (build/demo/tools/kez-report/kez-report reads the demo's call-report.bin).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build
cmake --preset linux -B build/demo -DKEZ_BUILD_TESTS=OFF -DKEZ_BUILD_BENCH=OFF >/dev/null
cmake --build build/demo --target kez-demo kez-report -j "$(nproc)" >/dev/null
exec build/demo/tools/kez-demo/kez-demo "$@"
