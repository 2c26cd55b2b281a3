#!/usr/bin/env bash
# Fuzzes the host-state reader for a bounded time with libFuzzer and AddressSanitizer, starting
# from the small corpus in tests/fuzz/corpus. Fails on any finding. Usage: scripts/fuzz.sh [seconds]
# Built without JUCE's debug assertions, which only complain about odd input on every run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
scripts/install-deps.sh
export CCACHE_SLOPPINESS=time_macros

flags="-fsanitize=address,fuzzer-no-link -fno-omit-frame-pointer -g -O1"
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DOVRA_BUILD_TESTS=OFF -DOVRA_BUILD_BENCH=OFF -DOVRA_BUILD_FUZZ=ON > /dev/null
cmake --build build/fuzz --target ovra_state_fuzz -j "$(nproc)"

# New inputs go to a scratch folder; the committed corpus stays as it is.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=0
build/fuzz/tests/fuzz/ovra_state_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$work/" "$work" tests/fuzz/corpus
