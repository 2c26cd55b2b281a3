#!/usr/bin/env bash
# Builds everything in Debug (JUCE assertions live) and runs all tests under a virtual display;
# builds the engine on its plain paths alone (OVRA_PORTABLE, as a compiler without GCC's vector
# extensions builds it) and runs its tests; then fuzzes each of the two file readers (host state
# and patch files) and the round trip of a bank through a host state for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
export CCACHE_SLOPPINESS=time_macros
cmake -S . -B build/debug -DCMAKE_BUILD_TYPE=Debug
cmake --build build/debug -j "$(nproc)"
(cd build/debug && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)")

cmake -S . -B build/portable -DCMAKE_BUILD_TYPE=Debug -DOVRA_PORTABLE=ON -DOVRA_BUILD_BENCH=OFF
cmake --build build/portable --target ovra_engine_tests -j "$(nproc)"
(cd build/portable && ctest -R '^portable\.' --output-on-failure -j "$(nproc)")

scripts/fuzz.sh 60
