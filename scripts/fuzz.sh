#!/usr/bin/env bash
# Fuzzes the host-state reader, the patch-file reader and the round trip of a bank and its names
# through a host state for a bounded time each with libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer (every finding fatal), starting from the small
# corpora in tests/fuzz. Fails on any finding.
# Built without JUCE's debug assertions, which only complain about odd input on every run.
# Usage: scripts/fuzz.sh [seconds per target] [workers]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
workers="${2:-1}"
scripts/install-deps.sh
export CCACHE_SLOPPINESS=time_macros

flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DOVRA_BUILD_TESTS=OFF -DOVRA_BUILD_BENCH=OFF -DOVRA_BUILD_FUZZ=ON > /dev/null
cmake --build build/fuzz --target ovra_state_fuzz ovra_preset_file_fuzz ovra_round_trip_fuzz -j "$(nproc)"

# New inputs go to a scratch folder; the committed corpora stay as they are.
root=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# With more than one worker, libFuzzer runs that many jobs side by side until the time is up.
parallel=()
[ "$workers" -gt 1 ] && parallel=(-workers="$workers" -jobs="$workers")

# The fuzzer's progress goes to a log; its summary, or the end of the log on a finding, is shown.
for target in state preset_file round_trip; do
    corpus=${target//_file/}
    corpus="tests/fuzz/${corpus//_/-}-corpus"
    mkdir -p "$work/$target"
    echo "== $target: $seconds s from $corpus"
    # Parallel jobs write their logs to the working folder.
    if ! (cd "$work" && "$root/build/fuzz/tests/fuzz/ovra_${target}_fuzz" "${parallel[@]}" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=4096 -max_len=65536 -print_final_stats=1 -artifact_prefix="$work/" \
        "$work/$target" "$root/$corpus" > "$work/$target.log" 2>&1); then
        tail -n 80 "$work/$target.log"
        mkdir -p build/fuzz/findings
        cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* build/fuzz/findings/ 2>/dev/null || true
        cat "$work"/fuzz-*.log 2>/dev/null | grep -E -A40 "ERROR|runtime error|SUMMARY" | head -n 80 || true
        echo "fuzzing $target found a problem (inputs in build/fuzz/findings)"
        exit 1
    fi
    # Parallel jobs report in logs of their own, which the main log repeats.
    logs=("$work/$target.log")
    [ "$workers" -gt 1 ] && logs=("$work"/fuzz-*.log)
    grep -E "^Done [0-9]+ runs" "${logs[@]}" || true
    rm -f "$work"/fuzz-*.log
done
