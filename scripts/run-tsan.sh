#!/bin/sh
# The suites that run the library from many threads, built with ThreadSanitizer
# in their own build directory: any report fails.
set -eu
cd "$(dirname "$0")/.."
suites="redfish_engine redfish_client"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DZEZODOVO_TESTS=ON -DZEZODOVO_TSAN=ON >/dev/null
for suite in $suites; do
  cmake --build build-tsan -j"$(nproc)" --target "test_$suite"
done
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$(pwd)/scripts/tsan-suppressions.txt"
for suite in $suites; do
  echo "== $suite under ThreadSanitizer"
  "build-tsan/tests/$suite/test_$suite"
done
