#!/bin/sh
# More seeds for the path parser: every resource path of the bundled Redfish
# trees, below the service root, into the corpus folder $1.
set -eu
root="$(dirname "$0")/../.."
python3 - "$root/bmc-simulator/trees" "$1" <<'PY'
import hashlib, json, os, sys
trees, corpus = sys.argv[1], sys.argv[2]
def ids(value):
    if isinstance(value, dict):
        for key, member in value.items():
            if key == "@odata.id" and isinstance(member, str):
                yield member
            else:
                yield from ids(member)
    elif isinstance(value, list):
        for member in value:
            yield from ids(member)
paths = set()
for folder, _, files in os.walk(trees):
    if "index.json" in files:
        with open(os.path.join(folder, "index.json")) as f:
            paths.update(p.replace("/redfish/v1", "", 1) or "/" for p in ids(json.load(f)))
for path in paths:
    with open(os.path.join(corpus, "tree-" + hashlib.sha1(path.encode()).hexdigest()[:12]), "w") as f:
        f.write(path)
PY
