#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The whole test suite, built with AddressSanitizer and UndefinedBehaviorSanitizer:
# any sanitizer report fails its test.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh build-tests -DCMAKE_BUILD_TYPE=Debug -DZEZODOVO_TESTS=ON -DZEZODOVO_SANITIZE=ON
cd build-tests
ctest --output-on-failure -j2 --timeout 600
