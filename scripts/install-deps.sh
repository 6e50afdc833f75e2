#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Installs what building and testing the project needs on Debian 12. Idempotent.
set -eu

packages="
  ca-certificates
  cmake
  g++
  make
  pkg-config
  python3
  openssl
  iproute2
  binutils
  libcurl4-openssl-dev
  libjansson-dev
  libssl-dev
  libgtest-dev
  libkeyutils-dev
  keyutils
  ipmitool
  clang-14
  libclang-rt-14-dev
"

missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing="$missing $package"
  fi
done

if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  # shellcheck disable=SC2086
  apt-get install -y --no-install-recommends $missing
fi
