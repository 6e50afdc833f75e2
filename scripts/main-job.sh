#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The main job: build the library and quarnctl, then play a whole host of one
# server vendor (dell, hpe, lenovo or fujitsu; default dell) and let quarnctl
# use the library as a host-side service does:
#   sh scripts/main-job.sh [VENDOR]
# The BMC's fixed or virtual-USB-NIC address lives only inside a network
# namespace made here and removed at the end; the lock file and the key cache
# are the job's own (scripts/lib/whole-host.sh). Where no namespace may be
# made, the DPU-side demo on loopback runs instead.
set -eu
cd "$(dirname "$0")/.."
vendor=${1:-dell}
case $vendor in
  dell | lenovo | fujitsu) bmc_address=169.254.0.1 ;;  # the virtual USB NIC's address that the BMC reports
  hpe) bmc_address=16.1.15.1 ;;                        # HPE's fixed address
  *) echo "usage: sh scripts/main-job.sh [dell|hpe|lenovo|fujitsu]" >&2; exit 2 ;;
esac

sh scripts/install-deps.sh
sh scripts/lib/quiet-build.sh build-release -DCMAKE_BUILD_TYPE=Release

netns=quarn-main-job-$$
if ! why=$(ip netns add "$netns" 2>&1); then
  echo "No network namespace of our own ($why); running the DPU-side demo on loopback instead."
  exec sh scripts/lib/loopback-demo.sh build-release
fi
trap 'ip netns delete "$netns"' EXIT
trap 'exit 1' INT TERM

echo "==> Network namespace $netns: lo up, the $vendor BMC at $bmc_address on it"
ip -n "$netns" link set lo up
ip -n "$netns" addr add "$bmc_address/32" dev lo

# A private mount namespace (for the lock file's tmpfs) and a session keyring
# of the job's own (for the key cache) around the whole host.
ip netns exec "$netns" unshare -m --propagation private \
  keyctl session - sh scripts/lib/whole-host.sh build-release "$vendor" "$bmc_address"
