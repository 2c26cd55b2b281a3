#!/usr/bin/env bash
# Builds the standalone program (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
export CCACHE_SLOPPINESS=time_macros
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DOVRA_BUILD_TESTS=OFF -DOVRA_BUILD_BENCH=OFF
cmake --build build/release --target Ovra_Standalone -j "$(nproc)"
exec build/release/targets/Ovra_artefacts/Release/Standalone/Ovra "$@"
