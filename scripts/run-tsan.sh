#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The suites that run the library from many threads (and the lifecycle, whose
# holders span processes and threads), built with ThreadSanitizer in their own
# build directory and run through ctest with their environment: any report fails.
set -eu
cd "$(dirname "$0")/.."
suites="redfish_engine redfish_client redfish_writes lifecycle"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DZEZODOVO_TESTS=ON -DZEZODOVO_TSAN=ON >/dev/null
targets=
pattern=
for suite in $suites; do
  targets="$targets test_$suite"
  pattern="${pattern:+$pattern|}$suite"
done
cmake --build build-tsan -j"$(nproc)" --target $targets fake_ipmi
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$(pwd)/scripts/tsan-suppressions.txt"
ctest --test-dir build-tsan -R "^($pattern)\$" --output-on-failure --timeout 900
