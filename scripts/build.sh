#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Configures and builds into a build directory: build.sh DIR [cmake options...]
set -eu
cd "$(dirname "$0")/.."
dir=$1
shift
cmake -S . -B "$dir" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
