#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds the libFuzzer targets (one per file in fuzz/targets/) with clang and
# runs each with AddressSanitizer and UndefinedBehaviorSanitizer:
#   scripts/fuzz.sh [SECONDS]        each target for SECONDS (default 60)
#   scripts/fuzz.sh --total SECONDS  all targets together for about SECONDS
# A target first replays its found reproducers, fuzz/regressions/<target>/,
# then fuzzes from fuzz/seeds/<target>/, the inputs fuzz/seeds/<target>.sh
# writes (when there is one) and the corpus kept in build-fuzz/corpus/.
# Any crash, leak or sanitizer report fails; its input lands in build-fuzz/
# and belongs in fuzz/regressions/<target>/ once the fault is mended.
set -eu
cd "$(dirname "$0")/.."

seconds=60
total=
case "${1:-}" in
--total) total=${2:?usage: fuzz.sh --total SECONDS} ;;
'') ;;
*) seconds=$1 ;;
esac

sh scripts/install-deps.sh
build=build-fuzz
cmake -S fuzz -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" -j"$(nproc)"

targets=$(for source in fuzz/targets/*.cpp; do basename "$source" .cpp; done)
if [ -n "$total" ]; then
    count=$(echo "$targets" | wc -w)
    seconds=$((total / count))
    [ "$seconds" -ge 1 ] || seconds=1
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1:print_stacktrace=1"
for target in $targets; do
    program="$build/fuzz_$target"
    if [ -d "fuzz/regressions/$target" ]; then
        echo "== $target: replaying fuzz/regressions/$target"
        find "fuzz/regressions/$target" -type f -exec "$program" {} + >"$build/$target-regressions.log" 2>&1 ||
            { cat "$build/$target-regressions.log"; exit 1; }
    fi
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    [ ! -f "fuzz/seeds/$target.sh" ] || sh "fuzz/seeds/$target.sh" "$corpus"
    seeds=
    [ ! -d "fuzz/seeds/$target" ] || seeds="fuzz/seeds/$target"
    echo "== $target: fuzzing for $seconds s"
    "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/$target-" "$corpus" $seeds >"$build/$target.log" 2>&1 ||
        { tail -n 60 "$build/$target.log"; echo "fuzz target $target failed" >&2; exit 1; }
    grep -E '^stat::number_of_executed_units' "$build/$target.log" || true
done
