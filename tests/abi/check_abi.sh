#!/bin/sh
# Checks the exported interface of the built library and of an installed copy.
set -eu
source_dir=$1
build_dir=$2
caller=$3
library=$(ls "$build_dir"/src/libzezodovo.so.* | head -n 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "exported symbols are C names only"
exported=$(nm -D --defined-only "$library" | awk '{print $3}' | sed 's/@.*//' | grep -v '^ZEZODOVO_' || true)
if echo "$exported" | grep -E '^_Z|::' ; then
  echo "C++ symbols are exported" >&2
  exit 1
fi
for name in Quarnlib_ReturnStatusToString QuarnStatusStrs vendorSpec bmcAddr Quarnlib_Passthru Quarnlib_SetLogHandler; do
  echo "$exported" | grep -qx "$name" || { echo "missing export: $name" >&2; exit 1; }
done
for hidden in Quarnlib_RedfishInit Quarnlib_RedfishGetPayload createServiceEnumerator; do
  if echo "$exported" | grep -qx "$hidden"; then echo "internal name exported: $hidden" >&2; exit 1; fi
done

echo "SONAME is versioned"
objdump -p "$library" | grep -E 'SONAME +libzezodovo\.so\.[0-9]+' >/dev/null

echo "the header compiles as C11 and as C++"
printf '#include <zezodovo.h>\nint main(void){return 0;}\n' > "$work/h.c"
gcc -std=c11 -Wall -Wextra -Werror -pedantic -I"$source_dir/include" -fsyntax-only "$work/h.c"
cp "$work/h.c" "$work/h.cpp"
g++ -std=c++17 -Wall -Wextra -Werror -I"$source_dir/include" -fsyntax-only "$work/h.cpp"

echo "an installed copy serves a C program through pkg-config"
# Installed without sanitizers, as a user would get it.
cmake -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$work/prefix" >/dev/null
cmake --build "$work/build" --target zezodovo kovsys -j2 >/dev/null
cmake --install "$work/build" --component library >/dev/null
export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig:$work/prefix/lib/x86_64-linux-gnu/pkgconfig"
libdir=$(pkg-config --variable=libdir zezodovo)
# The platform library the installed copy needs sits beside it, outside the default search path.
export LD_LIBRARY_PATH="$libdir"
# shellcheck disable=SC2046
gcc -std=c11 -Wall -Werror "$caller" -o "$work/caller" $(pkg-config --cflags --libs zezodovo)
"$work/caller"
echo "ok"
