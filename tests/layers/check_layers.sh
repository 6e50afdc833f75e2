#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Every source folder has a rank; a file may include its own folder and folders
# of a lower rank, never one above it nor one of the same rank beside it.
set -eu
src=$1

rank() {
  case $1 in
    core) echo 0 ;;
    ipmi | redfish/client) echo 1 ;;
    redfish | host) echo 2 ;;
    cred | dpu) echo 3 ;;
    adapters) echo 4 ;;
    lifecycle) echo 5 ;;
    *) echo "" ;;
  esac
}

failed=0
cd "$src"
for file in $(find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||' | sort); do
  from=$(dirname "$file")
  from_rank=$(rank "$from")
  if [ "$from" = . ]; then continue; fi
  if [ -z "$from_rank" ]; then
    echo "$file: folder $from has no rank" >&2
    failed=1
    continue
  fi
  for included in $(sed -nE 's|^#include "([a-z_/]+)/[a-z_]+\.h"$|\1|p' "$file"); do
    [ "$included" = "$from" ] && continue
    to_rank=$(rank "$included")
    if [ -z "$to_rank" ] || [ "$to_rank" -ge "$from_rank" ]; then
      echo "$file ($from) includes $included: not a folder below it" >&2
      failed=1
    fi
  done
done
[ "$failed" -eq 0 ] && echo "ok"
exit "$failed"
