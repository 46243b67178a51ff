#!/usr/bin/env bash
# Builds the library and the demo host, then runs the demo: a simulated call traced through
# the library, followed by a summary of its call report. Arguments go to the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux --target kez-demo -j "$(nproc)" >/dev/null
exec build/linux/tools/kez-demo/kez-demo "$@"
