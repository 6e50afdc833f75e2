#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Checks the exported interface of the built library and the header callers compile.
set -eu
source_dir=$1
build_dir=$2
library=$(ls "$build_dir"/src/libzezodovo.so.* | head -n 1)
includes="-I$source_dir/include -I$build_dir/include"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "the library exports exactly the header's names"
# Every symbol the library defines for callers, without the version node.
nm -D --defined-only "$library" | awk '{print $3}' | sed 's/@.*//' | grep -vx 'ZEZODOVO_[0-9]*' |
  sort > "$work/exported"
# Every name the header marks for export: the identifier before its
# parameter list, array bound or semicolon.
grep -E '^QUARN_EXPORT ' "$source_dir/include/zezodovo.h" | sed -E 's/\(.*//; s/\[.*//; s/;.*//' |
  grep -oE '[A-Za-z_][A-Za-z0-9_]*[[:space:]]*$' | tr -d ' ' | sort > "$work/declared"
if ! diff -u "$work/declared" "$work/exported"; then
  echo "exports differ from the header ('-' declared only, '+' exported only)" >&2
  exit 1
fi
[ -s "$work/declared" ] || { echo "no exported names read from the header" >&2; exit 1; }

echo "SONAME is versioned"
objdump -p "$library" | grep -E 'SONAME +libzezodovo\.so\.[0-9]+' >/dev/null

echo "the header compiles as C11 and as C++"
printf '#include <zezodovo.h>\nint main(void){return 0;}\n' > "$work/h.c"
# shellcheck disable=SC2086
gcc -std=c11 -Wall -Wextra -Werror -pedantic $includes -fsyntax-only "$work/h.c"
cp "$work/h.c" "$work/h.cpp"
# shellcheck disable=SC2086
g++ -std=c++17 -Wall -Wextra -Werror $includes -fsyntax-only "$work/h.cpp"

echo "README's C examples compile as written"
# Every fenced block marked c is one program.
awk -v dir="$work" '
  /^```c$/ { inside = 1; count++; file = dir "/readme_example_" count ".c"; next }
  /^```/ { inside = 0; next }
  inside { print > file }
' "$source_dir/README.md"
examples=$(ls "$work"/readme_example_*.c 2>/dev/null || true)
[ -n "$examples" ] || { echo "README has no C examples" >&2; exit 1; }
for example in $examples; do
  # shellcheck disable=SC2086
  gcc -std=c11 -pedantic -Wall -Wextra -Werror $includes -c "$example" -o "${example%.c}.o" ||
    { echo "README example does not compile: $(head -n 1 "$example")" >&2; exit 1; }
done
echo "ok"
