#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Small pokes at the simulated whole BMC for the main job.

    bmc_control.py ipmi-reset SOCKET SCRIPT_JSON    the IPMI side afresh in that state
    bmc_control.py accounts URL USER PASSWORD_FILE  the Redfish accounts' user names
    bmc_control.py ipmi-log LOG                      the IPMI requests, named where known

Only for our own simulator, so its self-signed certificate is not checked.
"""

import base64
import json
import socket
import ssl
import sys
import urllib.request

KNOWN_REQUESTS = {
    "06 01": "Get Device ID (vendor)",
    "0c 02": "Get LAN parameter (virtual USB NIC)",
    "2c 02 52 a5": "Get bootstrap account",
    "30 cf 01 00 30": "Dell: virtual USB NIC",
    "30 d0 01 43 03": "Dell: read bootstrapping state",
    "30 d0 00 43 03 00 00 00 03 00 01": "Dell: switch bootstrapping on",
    "30 d0 00 43 03 00 00 00 03 00 00": "Dell: switch bootstrapping off",
    "2e e0 80 28 00 01 00 20": "Fujitsu: read virtual USB NIC state",
    "2e e0 80 28 00 01 00 2a": "Fujitsu: read bootstrapping state",
    "2e e0 80 28 00 02 00 2a 18 01 01": "Fujitsu: switch bootstrapping on",
}


def ipmi_reset(socket_path, script):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as conn:
        conn.connect(socket_path)
        conn.sendall(("RESET " + json.dumps(json.loads(script)) + "\n").encode())
        answer = conn.makefile().readline().strip()
    if answer != "OK":
        sys.exit("IPMI reset refused: " + answer)


def accounts(url, user, password_file):
    with open(password_file) as f:
        password = f.readline().rstrip("\n")
    context = ssl.create_default_context()
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    auth = "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()

    def get(path):
        request = urllib.request.Request(url + path, headers={"Authorization": auth})
        with urllib.request.urlopen(request, context=context, timeout=30) as answer:
            return json.load(answer)

    collection = get("/redfish/v1/AccountService/Accounts")
    for member in collection.get("Members", []):
        account = get(member["@odata.id"])
        if account.get("UserName"):
            print(account["UserName"])


def ipmi_log(path):
    with open(path) as f:
        for line in f:
            request = line.strip()
            name = next((text for prefix, text in KNOWN_REQUESTS.items() if request.startswith(prefix)), "")
            print(f"{request:<40} {name}".rstrip())


def main(argv):
    commands = {"ipmi-reset": (ipmi_reset, 2), "accounts": (accounts, 3), "ipmi-log": (ipmi_log, 1)}
    if len(argv) < 1 or argv[0] not in commands or len(argv) - 1 != commands[argv[0]][1]:
        sys.exit(__doc__)
    function, _ = commands[argv[0]]
    function(*argv[1:])


if __name__ == "__main__":
    main(sys.argv[1:])
