#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""One simulated BMC speaking Redfish (bmcsim) and IPMI (ipmi_responder) with
shared accounts: a bootstrap account handed out over IPMI logs in over Redfish.

    python3 whole_bmc.py --socket PATH --log PATH [bmcsim options...]

The IPMI side serves the fake device's socket with the responder's line
protocol, started as a Dell BMC ("RESET <script>" sets vendor and state) that
names the Redfish side's certificate fingerprint unless a script says otherwise, plus:
    REFUSE <user> <count>   the next <count> logins of <user> are refused
                            (the account stays as it is)
Prints bmcsim's "LISTENING <url>" once both sides serve.
"""

import argparse
import os
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import bmcsim  # noqa: E402
import ipmi_responder  # noqa: E402


class SharedAccountsResponder(ipmi_responder.IpmiResponder):
    """The responder whose every BMC, also after a reset, adds its bootstrap
    accounts to the Redfish side."""

    def __init__(self, state, socket_path, log_path, fingerprint):
        self.state = state
        self.refusals = {}
        self.refusals_lock = threading.Lock()
        bmc = ipmi_responder.Bmc("dell", fingerprint=fingerprint)
        super().__init__(self.attached(bmc), socket_path, log_path)
        self.refuse_logins()

    def attached(self, bmc):
        bmc.on_account = lambda user, password: self.state.accounts.add(user, password, role="Administrator")
        bmc.on_bootstrap_off = lambda users: [self.state.accounts.remove(user) for user in users]
        return bmc

    def reset(self, script_json):
        answer = super().reset(script_json)
        self.attached(self.bmc)
        with self.refusals_lock:
            self.refusals.clear()
        return answer

    def refuse_logins(self):
        accounts = self.state.accounts
        check = accounts.check

        def refusing_check(user, password):
            with self.refusals_lock:
                if self.refusals.get(user, 0) > 0:
                    self.refusals[user] -= 1
                    return False
            return check(user, password)

        accounts.check = refusing_check

    def handle_line(self, line):
        words = line.split()
        if len(words) == 3 and words[0] == "REFUSE":
            with self.refusals_lock:
                self.refusals[words[1]] = int(words[2])
            return "OK"
        return super().handle_line(line)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--socket", required=True)
    parser.add_argument("--log", required=True)
    args, simulator_args = parser.parse_known_args(argv)
    responders = []

    def start_ipmi(state, server):
        # Over IPMI the BMC names the certificate its Redfish side presents.
        fingerprint = bytes.fromhex(server.info["certificate_sha256"])
        responders.append(SharedAccountsResponder(state, args.socket, args.log, fingerprint).start())

    try:
        return bmcsim.main(simulator_args, on_started=start_ipmi)
    finally:
        for responder in responders:
            responder.stop()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
