#!/usr/bin/env bash
# Builds everything in Debug (JUCE assertions live) and runs all tests under a virtual display,
# then fuzzes the host-state reader for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
export CCACHE_SLOPPINESS=time_macros
cmake -S . -B build/debug -DCMAKE_BUILD_TYPE=Debug
cmake --build build/debug -j "$(nproc)"
(cd build/debug && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)")
scripts/fuzz.sh 60
