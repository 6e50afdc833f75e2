#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Runs the DPU demo against a build: every vendor's simulated BMC must list
# its DPUs. The demo talks only to its simulator on loopback; where a network
# namespace can be made, it runs in one with nothing but loopback to be sure.
#   dpu_demo_test.sh SOURCE_DIR BUILD_DIR        (exit 77: skipped)
set -u
source_dir=$1
build_dir=$2
if [ ! -x "$build_dir/quarnctl/quarnctl" ]; then
  echo "no quarnctl in $build_dir: build it first" >&2
  exit 1
fi
if ! keyctl session - true > /dev/null 2>&1; then
  echo "SKIPPED: the DPU demo needs a kernel keyring of its own (keyctl session failed)"
  exit 77
fi
if unshare -n true 2> /dev/null; then
  exec unshare -n sh -c 'ip link set lo up && exec sh "$1/scripts/dpu-demo.sh" "$2"' sh "$source_dir" "$build_dir"
fi
exec sh "$source_dir/scripts/dpu-demo.sh" "$build_dir"
