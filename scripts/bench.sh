#!/usr/bin/env bash
# Builds the benchmarks in Release and prints their figures, then instruction counts per stereo
# frame from callgrind (repeatable where wall time on a shared machine is not).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
export CCACHE_SLOPPINESS=time_macros
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DOVRA_BUILD_TESTS=OFF -DOVRA_BUILD_BENCH=ON
cmake --build build/release --target ovra_bench ovra_bench_instrument ovra_bench_outside_text ovra_bench_patch_list -j "$(nproc)"

build/release/bench/ovra_bench
build/release/bench/ovra_bench_instrument
build/release/bench/ovra_bench_outside_text
build/release/bench/ovra_bench_patch_list

echo
echo "Instructions per stereo frame (60 s at 48 kHz, block 256, chord every 2 s):"
for run in "default 1" "default 12" "heavy 1" "heavy 12" "idle 0"; do
    set -- $run
    out=$(mktemp)
    valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
        --toggle-collect='*renderFixed*' build/release/bench/ovra_bench_instrument --fixed "$1" "$2" > /dev/null 2>&1
    total=$(callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
    rm -f "$out"
    echo "  $1 patch, $2 voices: $(( total / (60 * 48000) )) instructions per frame"
done
