#!/bin/sh
# Seeds for the Redfish answers target: for every call, the bundled trees'
# documents in the order a walk from the service root reads them, and the
# answers a session login and an accepted action get, into the corpus folder $1.
set -eu
root="$(dirname "$0")/../.."
python3 - "$root/bmc-simulator/trees" "$1" <<'PY'
import json, os, sys
trees, corpus = sys.argv[1], sys.argv[2]
OK = b"200|||application/json\n"
def document(tree, uri):
    path = os.path.join(trees, tree, uri.replace("/redfish/v1", "", 1).strip("/"), "index.json")
    with open(path, "rb") as f:
        return OK + f.read()
def walk(tree):
    root = json.load(open(os.path.join(trees, tree, "index.json")))
    systems = json.load(open(os.path.join(trees, tree, "Systems", "index.json")))
    uris = ["/redfish/v1", root["Systems"]["@odata.id"]]
    uris += [m["@odata.id"] for m in systems["Members"]]
    return [document(tree, uri) for uri in uris]
extra = [
    b'201|/redfish/v1/SessionService/Sessions/7|t0ken|application/json\n{"Id": "7", "Oem": {"Lenovo": {"TokenID": "t"}}}',
    b'202|/redfish/v1/TaskService/Tasks/1||application/json\n{"Id": "JID_1", "TaskState": "Running"}',
    b'404|||application/json\n{"error": {"message": "gone", "@Message.ExtendedInfo": [{"Message": "gone"}]}}',
    b'307|/redfish/v1/Systems/1||\n',
    b'204|||\n',
]
for tree in ("contoso", "dell"):
    answers = walk(tree)
    for call in range(16):
        for name, served in (("walk", answers), ("mixed", answers[:1] + extra + answers[1:])):
            with open(os.path.join(corpus, f"{name}-{tree}-{call}"), "wb") as f:
                f.write(bytes([call]) + b"\0".join(served))
PY
