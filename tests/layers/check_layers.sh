#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Every source folder has a rank; a file may include its own folder and folders
# of a lower rank, never one above it nor one of the same rank beside it.
# The same holds for calls through the exported functions: one defined in a
# folder is called only from that folder and folders above it, so no layer
# reaches up through the C interface where it could not include.
# The client layer (redfish/client) is reached only through redfish: the
# folders above that go through its operations, never past them. Its curl
# transport (redfish/client/curl) sits behind the client's transport
# interface and is the only code that includes libcurl.
set -eu
src=$1

ranks="core=0 ipmi=1 redfish/client=1 redfish/client/curl=2 redfish=2 host=2 cred=3 dpu=3 adapters=4 lifecycle=5"

rank() {
  for pair in $ranks; do
    [ "${pair%=*}" = "$1" ] && echo "${pair#*=}" && return
  done
  echo ""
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
# Exported functions by the folder that defines them (a definition starts a
# line), and the calls of every file; comments and string literals name
# functions without calling them.
definitions=$(mktemp)
calls=$(mktemp)
trap 'rm -f "$definitions" "$calls"' EXIT
for file in $(find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||' | sort); do
  from=$(dirname "$file")
  [ "$from" = . ] && continue
  case $file in
    *.cpp) sed -nE 's/^[A-Za-z_][A-Za-z0-9_ ]*[ *](Quarnlib_[A-Za-z0-9_]+)\(.*[^;]$/\1/p' "$file" |
             sed "s|^|$from |" >>"$definitions" ;;
  esac
  case $from in redfish | redfish/client | redfish/client/curl) ;; *)
    if grep -q '^#include "redfish/client/' "$file"; then
      echo "$file ($from) includes redfish/client: only redfish reaches the client layer" >&2
      failed=1
    fi ;;
  esac
  # Only the curl transport speaks libcurl.
  if [ "$from" != redfish/client/curl ] && grep -q '^#include <curl/' "$file"; then
    echo "$file ($from) includes libcurl: only redfish/client/curl does" >&2
    failed=1
  fi
  sed -e 's|//.*||' -e 's/"[^"]*"//g' "$file" | grep -oE 'Quarnlib_[A-Za-z0-9_]+' | sort -u |
    sed "s|^|$file $from $(rank "$from") |" >>"$calls"
done

# A call to a function of a folder of the same or a higher rank is a call up.
if ! awk -v ranks="$ranks" '
  BEGIN { n = split(ranks, pairs, " "); for (i = 1; i <= n; i++) { split(pairs[i], kv, "="); rank[kv[1]] = kv[2] } }
  NR == FNR { owner[$2] = $1; next }
  ($4 in owner) && owner[$4] != $2 && $3 != "" && rank[owner[$4]] >= $3 {
    printf "%s (%s) calls %s of %s: not a folder below it\n", $1, $2, $4, owner[$4] > "/dev/stderr"; bad = 1
  }
  END { exit bad }' "$definitions" "$calls"; then
  failed=1
fi

[ "$failed" -eq 0 ] && echo "ok"
exit "$failed"
