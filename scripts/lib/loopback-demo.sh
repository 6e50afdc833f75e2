#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The DPU-side demo on loopback alone: the bundled simulator read through
# quarnctl with a user and password of its own. The main job falls back to it
# where it may not make a network namespace.
#   loopback-demo.sh BUILD_DIR
set -eu
cd "$(dirname "$0")/../.."
build=$1

. scripts/lib/simulator.sh
work=$(mktemp -d)
cleanup() {
  stop_simulator
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The demo BMC's password lives in a file the simulator and quarnctl read;
# it never appears on a command line or in the output.
head -c 18 /dev/urandom | base64 > "$work/password"
chmod 600 "$work/password"
start_simulator "$work" --tree contoso --user demo --password-file "$work/password"
echo "BMC simulator at $url"

ctl() {
  echo "\$ quarnctl $*"
  "$build/quarnctl/quarnctl" --url "$url" --user demo --password-file "$work/password" "$@"
}
ctl check
ctl vendor
ctl get /Systems
ctl get "/Systems[0]/Oem"
ctl dpu list
