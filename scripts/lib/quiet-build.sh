#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds like scripts/build.sh, with the compiler's output in DIR/build.log and
# one progress line in its place (updated in place on a terminal):
#   quiet-build.sh DIR [cmake options...]
set -eu
cd "$(dirname "$0")/../.."
dir=$1
mkdir -p "$dir"
log=$dir/build.log

sh scripts/build.sh "$@" > "$log" 2>&1 &
build_pid=$!
if [ -t 1 ]; then
  while kill -0 "$build_pid" 2>/dev/null; do
    percent=$(grep -o '^\[ *[0-9]*%\]' "$log" | tail -n 1 | tr -d '[] ')
    printf '\r==> Building into %s: %s (output in %s)' "$dir" "${percent:-0%}" "$log"
    sleep 1
  done
fi
if wait "$build_pid"; then
  [ -t 1 ] && printf '\r\033[K'
  echo "==> Built into $dir (output in $log)"
else
  [ -t 1 ] && printf '\n'
  echo "==> Build failed; the end of $log:" >&2
  tail -n 30 "$log" >&2
  exit 1
fi
