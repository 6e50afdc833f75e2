#!/bin/sh
# The DPU-side demo on loopback alone: the bundled simulator read through
# quarnctl with a user and password of its own. The main job falls back to it
# where it may not make a network namespace.
#   loopback-demo.sh BUILD_DIR
set -eu
cd "$(dirname "$0")/../.."
build=$1

work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The demo BMC's password lives in a file the simulator and quarnctl read;
# it never appears on a command line or in the output.
head -c 18 /dev/urandom | base64 > "$work/password"
chmod 600 "$work/password"
python3 bmc-simulator/bmcsim.py --tree contoso --user demo --password-file "$work/password" > "$work/sim.out" &
sim_pid=$!
for _ in $(seq 1 100); do
  grep -q '^LISTENING ' "$work/sim.out" 2>/dev/null && break
  sleep 0.1
done
url=$(sed -n 's/^LISTENING //p' "$work/sim.out")
[ -n "$url" ] || { echo "simulator did not start" >&2; exit 1; }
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
