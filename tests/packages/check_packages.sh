#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds the .deb files, unpacks them with dpkg -x into a clean root and builds
# a C consumer (pkg-config) and a CMake consumer against them.
set -eu
source_dir=$1
here=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }

echo "release build and packages"
cmake -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$work/build" -j2 >/dev/null
(cd "$work/build" && cpack -G DEB -B "$work/debs" >/dev/null)
for package in libzezodovo0 libzezodovo-dev quarnctl zezodovo-platform-standin; do
  ls "$work"/debs/"${package}"_*.deb >/dev/null 2>&1 || fail "no package $package"
done

echo "the stand-in is only in its own package, outside the system library folder"
for deb in "$work"/debs/*.deb; do
  contents=$(dpkg-deb -c "$deb")
  case $(basename "$deb") in
    zezodovo-platform-standin_*)
      echo "$contents" | grep -q '/zezodovo-platform-standin/libkovsys\.so\.1' || fail "stand-in package lacks libkovsys"
      dpkg-deb -f "$deb" Provides | grep -qx 'libkovsys1' || fail "stand-in package does not provide libkovsys1" ;;
    *)
      if echo "$contents" | grep -q kovsys; then fail "$(basename "$deb") ships the stand-in"; fi
      if dpkg-deb -f "$deb" Depends | grep -q 'standin\|kovsys'; then fail "$(basename "$deb") pulls in the stand-in"; fi ;;
  esac
done

root=$work/root
for deb in "$work"/debs/*.deb; do dpkg -x "$deb" "$root"; done
library=$(find "$root/usr/lib" -name 'libzezodovo.so.*.*' | head -n 1)
libdir=$(dirname "$library")
standin_dir=$libdir/zezodovo-platform-standin
[ -x "$root/usr/bin/quarnctl" ] || fail "quarnctl not installed"
[ -f "$root/usr/share/man/man1/quarnctl.1" ] || fail "no man page"
[ -f "$root/usr/share/bash-completion/completions/quarnctl" ] || fail "no bash completion"
grep -qx "${standin_dir#"$root"}" "$root/etc/ld.so.conf.d/zezodovo-platform-standin.conf" ||
  fail "the dynamic linker is not told where the stand-in is"

echo "release build is hardened"
readelf -d "$library" | grep -q 'BIND_NOW\|FLAGS.*NOW' || fail "not linked with -z now"
readelf -l "$library" | grep -q GNU_RELRO || fail "no RELRO"
nm -D "$library" | grep -q '__stack_chk_fail' || fail "no stack protector"
nm -D "$library" | grep -q '__[a-z]*_chk' || fail "no fortified calls"

# What ld.so.conf.d gives an installed system, the clean root gets this way.
export LD_LIBRARY_PATH="$libdir:$standin_dir"

echo "a C consumer through pkg-config"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
export PKG_CONFIG_LIBDIR="$libdir/pkgconfig"
flags=$(pkg-config --cflags --libs zezodovo)
case $flags in *kovsys*) fail "pkg-config names the platform library: $flags" ;; esac
includedir=$(pkg-config --variable=includedir zezodovo)
[ "$(cd "$includedir" && pwd -P)" = "$(cd "$root/usr/include" && pwd -P)" ] ||
  fail "pkg-config does not point into the unpacked root: $includedir"
# shellcheck disable=SC2086
gcc -std=c11 -Wall -Werror "$here/installed_caller.c" -o "$work/c_consumer" $flags
"$work/c_consumer"

echo "a CMake consumer through find_package(zezodovo CONFIG)"
cmake -S "$here/cmake_consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$root/usr" >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/cmake_consumer"

echo "quarnctl from the package loads the library"
"$root/usr/bin/quarnctl" --help >/dev/null
echo "ok"
