#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The BMC behind the fake IPMI device (fake-ipmi/): answers the requests that
the preloaded fake forwards over a Unix socket.

    python3 ipmi_responder.py --vendor dell --socket PATH --log PATH
                              [--script JSON] [--cert PEM]

Once it listens it prints one line "READY". SIGTERM or SIGINT stop it. A
client reaches it with LD_PRELOAD=<build>/fake-ipmi/fake-ipmi.so and
FAKE_IPMI_SOCKET=PATH; it then opens "/dev/ipmi0" as usual.

The log gets one line per request, the exact bytes received in lower-case hex:
netfn, cmd, then the data ("06 01", "2c 02 52 a5").

A script (JSON) sets the BMC's state and overrides its answers:
    {"vendor": "lenovo", "bmc_address": "192.168.11.9", "vusb_enabled": false,
     "dell_vusb_code": 37, "bootstrap_enabled": false,
     "bootstrap_user_names": ["..."], "fingerprint": "<64 hex digits>",
     "open_errors": [13],
     "rules": [{"netfn": "0x06", "cmd": "0x01", "prefix": "",
                "replies": [{"cc": "0xc0"}, {"bmc": true}]}]}
"open_errors" fails the next opens of the device with these errno values, one
per open. A rule matches by netfn, cmd and a prefix of the data (hex); each
matching request takes the rule's next reply, the last one repeats. A reply is
{"data": "<response bytes, completion code first>"}, {"cc": N}, {"none": true}
(never answered), {"send_errno": N} (the driver refuses the send) or
{"bmc": true} (the BMC's own answer), optionally with "netfn", "cmd" or
"msgid" to answer with other values than the driver would.

A test that keeps one responder running resets it between cases by sending
"RESET <script as one line of JSON>" on the socket: the BMC starts afresh in
that script's state, the log is emptied, and the answer is "OK".

Imported, IpmiResponder(Bmc(...), socket_path, log_path).start() serves in a
thread; Bmc.on_account(user, password) is called for every bootstrap account
the BMC creates, so that a Redfish simulator can accept it.
"""

import argparse
import hashlib
import json
import os
import secrets
import signal
import socketserver
import ssl
import string
import sys
import threading
import traceback

VENDOR_IDS = {"dell": 674, "hpe": 47196, "lenovo": 19046, "fujitsu": 10368}
PRODUCT_IDS = {"dell": 0x0100, "hpe": 0x2000, "lenovo": 0x0140, "fujitsu": 0x0A21}

NETFN_APP = 0x06
NETFN_TRANSPORT = 0x0C
NETFN_GROUP_EXTENSION = 0x2C
NETFN_OEM_GROUP = 0x2E
NETFN_DELL_OEM = 0x30

CC_OK = 0x00
CC_NOT_SUPPORTED = 0x80  # per command: "parameter not supported" or "bootstrapping disabled"
CC_INVALID_CERTIFICATE = 0x21
CC_INVALID_COMMAND = 0xC1
CC_LENGTH_INVALID = 0xC7
CC_INVALID_DATA = 0xCC
CC_UNSPECIFIED = 0xFF

GROUP_REDFISH = 0x52
KEEP_BOOTSTRAPPING = 0xA5
FUJITSU_IANA = bytes([0x80, 0x28, 0x00])
FUJITSU_VUSB = 0x20
FUJITSU_BOOTSTRAP = 0x2A
DELL_VUSB_ON = 0x15
DELL_VUSB_OFF = 0x05
LAN_PARAMETER_REVISION = 0x11
PASSWORD_ALPHABET = string.ascii_letters + string.digits


def number(value):
    """A JSON number, or a string such as "0x2c"."""
    return value if isinstance(value, int) else int(str(value), 0)


def hex_bytes(text):
    return bytes.fromhex(text.replace(" ", "")) if text else b""


def ipv4_bytes(address):
    parts = [int(part) for part in address.split(".")]
    if len(parts) != 4 or any(part < 0 or part > 255 for part in parts):
        raise ValueError("not an IPv4 address: %r" % address)
    return bytes(parts)


def padded(text, width=16):
    raw = text.encode()[:width]
    return raw + bytes(width - len(raw))


class Bmc:
    """One vendor's BMC as IPMI shows it, with the state its commands change."""

    def __init__(self, vendor, bmc_address="127.0.0.1", vusb_enabled=True, dell_vusb_code=None,
                 bootstrap_enabled=True, fingerprint=None, bootstrap_user_names=(), on_account=None,
                 on_bootstrap_off=None):
        if vendor not in VENDOR_IDS:
            raise ValueError("unknown vendor %r (one of %s)" % (vendor, ", ".join(sorted(VENDOR_IDS))))
        self.vendor = vendor
        self.bmc_address = bmc_address
        ipv4_bytes(bmc_address)
        self.vusb_enabled = vusb_enabled
        self.dell_vusb_code = dell_vusb_code
        self.bootstrap_enabled = bootstrap_enabled
        self.fingerprint = fingerprint if fingerprint is not None else hashlib.sha256(b"simulated BMC").digest()
        self.bootstrap_user_names = list(bootstrap_user_names)
        self.on_account = on_account
        # Called with the bootstrap accounts when an OEM command switches
        # bootstrapping off: the BMC then deletes the accounts it handed out.
        self.on_bootstrap_off = on_bootstrap_off
        self.accounts = []  # (user, password) of every bootstrap account created
        self.lock = threading.Lock()
        self.handlers = {
            (NETFN_APP, 0x01): self.get_device_id,
            (NETFN_TRANSPORT, 0x02): self.get_lan_configuration,
            (NETFN_GROUP_EXTENSION, 0x01): self.get_certificate_fingerprint,
            (NETFN_GROUP_EXTENSION, 0x02): self.get_bootstrap_account,
            (NETFN_OEM_GROUP, 0xE0): self.fujitsu_oem,
            (NETFN_DELL_OEM, 0xCF): self.dell_vusb,
            (NETFN_DELL_OEM, 0xD0): self.dell_bootstrap,
        }

    def answer(self, netfn, cmd, data):
        """Response bytes, completion code first."""
        handler = self.handlers.get((netfn, cmd))
        if handler is None:
            return bytes([CC_INVALID_COMMAND])
        with self.lock:
            return handler(data)

    # -- standard commands ---------------------------------------------------

    def get_device_id(self, data):
        product = PRODUCT_IDS[self.vendor]
        return bytes([CC_OK, 0x20, 0x81, 0x02, 0x10, 0x02, 0xBF]) \
            + VENDOR_IDS[self.vendor].to_bytes(3, "little") \
            + product.to_bytes(2, "little") + bytes([0x00, 0x00, 0x00, 0x00])

    def vusb_channel(self):
        return 0x07 if self.vendor == "fujitsu" else 0x01

    def lan_parameters(self):
        """Parameter selector -> value bytes, for the virtual USB NIC's channel."""
        address = ipv4_bytes(self.bmc_address)
        enabled = bytes([1 if self.vusb_enabled else 0])
        if self.vendor == "lenovo":
            return {0x03: address, 0xC1: enabled, 0xCB: address}
        if self.vendor == "fujitsu":
            return {0x03: address}
        return {0x03: address, 0xC9: enabled}

    def get_lan_configuration(self, data):
        if len(data) != 4:
            return bytes([CC_LENGTH_INVALID])
        if data[0] & 0x0F != self.vusb_channel():
            return bytes([CC_INVALID_DATA])
        value = self.lan_parameters().get(data[1])
        if value is None:
            return bytes([CC_NOT_SUPPORTED])
        if data[0] & 0x80:  # parameter revision only
            return bytes([CC_OK, LAN_PARAMETER_REVISION])
        return bytes([CC_OK, LAN_PARAMETER_REVISION]) + value

    # -- Redfish host interface (group extension 0x52) ------------------------

    def group_extension_refusal(self, data):
        """The answer both host-interface commands give before looking at their
        argument; None when the request may go on."""
        if len(data) < 1 or data[0] != GROUP_REDFISH:
            return bytes([CC_INVALID_COMMAND])
        if len(data) != 2:
            return bytes([CC_LENGTH_INVALID, GROUP_REDFISH])
        if not self.bootstrap_enabled:
            return bytes([CC_NOT_SUPPORTED, GROUP_REDFISH])
        return None

    def get_certificate_fingerprint(self, data):
        refusal = self.group_extension_refusal(data)
        if refusal is not None:
            return refusal
        if data[1] != 1:
            return bytes([CC_INVALID_CERTIFICATE, GROUP_REDFISH])
        return bytes([CC_OK, GROUP_REDFISH, 0x01]) + self.fingerprint

    def get_bootstrap_account(self, data):
        refusal = self.group_extension_refusal(data)
        if refusal is not None:
            return refusal
        user = self.bootstrap_user_names.pop(0) if self.bootstrap_user_names \
            else "boot%04d" % (len(self.accounts) + 1)
        password = "".join(secrets.choice(PASSWORD_ALPHABET) for _ in range(16))
        self.accounts.append((user, password))
        if data[1] != KEEP_BOOTSTRAPPING:
            self.bootstrap_enabled = False
        if self.on_account is not None:
            self.on_account(user, password)
        return bytes([CC_OK, GROUP_REDFISH]) + padded(user) + padded(password)

    # -- vendor OEM commands ----------------------------------------------------

    def switch_bootstrapping(self, enabled):
        was_enabled, self.bootstrap_enabled = self.bootstrap_enabled, enabled
        if was_enabled and not enabled and self.accounts:
            handed_out, self.accounts = self.accounts, []
            if self.on_bootstrap_off is not None:
                self.on_bootstrap_off([user for user, _ in handed_out])

    def fujitsu_oem(self, data):
        if self.vendor != "fujitsu":
            return bytes([CC_INVALID_COMMAND])
        if len(data) < 7 or data[:3] != FUJITSU_IANA or data[6] != 0x18:
            return bytes([CC_INVALID_DATA])
        operation, item = data[3], data[5]
        if item not in (FUJITSU_VUSB, FUJITSU_BOOTSTRAP):
            return bytes([CC_INVALID_DATA])
        if operation == 0x01:
            value = self.vusb_enabled if item == FUJITSU_VUSB else self.bootstrap_enabled
            return bytes([CC_OK]) + FUJITSU_IANA + bytes([0x01, 1 if value else 0])
        if operation == 0x02 and len(data) == 9 and data[7] == 0x01 and data[8] in (0, 1):
            if item == FUJITSU_VUSB:
                self.vusb_enabled = data[8] == 1
            else:
                self.switch_bootstrapping(data[8] == 1)
            return bytes([CC_OK]) + FUJITSU_IANA
        return bytes([CC_INVALID_DATA])

    def dell_vusb(self, data):
        if self.vendor != "dell":
            return bytes([CC_INVALID_COMMAND])
        if data == bytes([0x01, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00]):
            if self.vusb_enabled:
                code = self.dell_vusb_code if self.dell_vusb_code is not None else DELL_VUSB_ON
                address = padded(self.bmc_address)
            else:
                code, address = DELL_VUSB_OFF, bytes(16)
            return bytes([CC_OK, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, code, 0x00]) + address
        if len(data) == 48 and data[:9] == bytes([0x00, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x00]):
            self.vusb_enabled = data[9] in (0x15, 0x25, 0x45)
            self.dell_vusb_code = data[9] if self.vusb_enabled else None
            return bytes([CC_OK])
        return bytes([CC_INVALID_DATA])

    def dell_bootstrap(self, data):
        if self.vendor != "dell":
            return bytes([CC_INVALID_COMMAND])
        if data == bytes([0x01, 0x43, 0x03, 0x00, 0x00, 0x00]):
            return bytes([CC_OK, 0x00, 0x43, 0x03, 0x00, 0x00, 0x00, 0x01, 1 if self.bootstrap_enabled else 0])
        if len(data) == 9 and data[:8] == bytes([0x00, 0x43, 0x03, 0x00, 0x00, 0x00, 0x03, 0x00]) \
                and data[8] in (0, 1):
            self.switch_bootstrapping(data[8] == 1)
            return bytes([CC_OK])
        return bytes([CC_INVALID_DATA])


class Rule:
    def __init__(self, spec):
        self.netfn = number(spec["netfn"])
        self.cmd = number(spec["cmd"])
        self.prefix = hex_bytes(spec.get("prefix", ""))
        self.replies = list(spec["replies"])
        if not self.replies:
            raise ValueError("a rule needs at least one reply")

    def matches(self, netfn, cmd, data):
        return netfn == self.netfn and cmd == self.cmd and data.startswith(self.prefix)

    def next_reply(self):
        return self.replies.pop(0) if len(self.replies) > 1 else self.replies[0]


class Script:
    """Scripted behaviour in front of the BMC: failing opens and canned replies."""

    BMC_KEYS = ("bmc_address", "vusb_enabled", "dell_vusb_code", "bootstrap_enabled", "bootstrap_user_names")

    def __init__(self, spec=None):
        spec = spec or {}
        self.spec = spec
        self.open_errors = [number(code) for code in spec.get("open_errors", [])]
        self.rules = [Rule(rule) for rule in spec.get("rules", [])]
        self.lock = threading.Lock()

    def bmc_settings(self):
        settings = {key: self.spec[key] for key in self.BMC_KEYS if key in self.spec}
        if "fingerprint" in self.spec:
            settings["fingerprint"] = hex_bytes(self.spec["fingerprint"])
        return settings

    def open_error(self):
        with self.lock:
            return self.open_errors.pop(0) if self.open_errors else 0

    def reply_for(self, netfn, cmd, data):
        with self.lock:
            for rule in self.rules:
                if rule.matches(netfn, cmd, data):
                    return rule.next_reply()
        return None


def bmc_for(spec, default_vendor, fingerprint=None):
    """A BMC in the state that a script's settings describe."""
    script = Script(spec)
    settings = script.bmc_settings()
    if fingerprint is not None and "fingerprint" not in settings:
        settings["fingerprint"] = fingerprint
    return Bmc(spec.get("vendor", default_vendor), **settings), script


class IpmiResponder:
    """Serves the fake device's line protocol on a Unix socket."""

    def __init__(self, bmc, socket_path, log_path=None, script=None):
        self.bmc = bmc
        self.socket_path = socket_path
        self.script = script or Script()
        self.default_vendor = bmc.vendor
        self.default_fingerprint = bmc.fingerprint
        self.log_lock = threading.Lock()
        self.log = open(log_path, "a", encoding="ascii") if log_path else None
        if os.path.exists(socket_path):
            os.unlink(socket_path)
        responder = self

        class Handler(socketserver.StreamRequestHandler):
            def handle(self):
                for raw in self.rfile:
                    reply = responder.handle_line(raw.decode("ascii", "replace").strip())
                    self.wfile.write((reply + "\n").encode("ascii"))
                    self.wfile.flush()

        class Server(socketserver.ThreadingMixIn, socketserver.UnixStreamServer):
            daemon_threads = True

        self.server = Server(socket_path, Handler)
        self.thread = None

    def handle_line(self, line):
        if line.startswith("RESET "):
            return self.reset(line[len("RESET "):])
        words = line.split()
        if words == ["OPEN"]:
            code = self.script.open_error()
            return "ERR %d" % code if code else "OK"
        if len(words) == 4 and words[0] == "REQ":
            netfn, cmd = int(words[1], 16), int(words[2], 16)
            data = b"" if words[3] == "-" else bytes.fromhex(words[3])
            self.record(netfn, cmd, data)
            return self.respond(netfn, cmd, data)
        return "NONE"

    def reset(self, script_json):
        try:
            bmc, script = bmc_for(json.loads(script_json), self.default_vendor, self.default_fingerprint)
        except (ValueError, KeyError, TypeError) as error:
            return "BAD %s" % str(error).replace("\n", " ")
        with self.log_lock:
            self.bmc, self.script = bmc, script
            if self.log is not None:
                self.log.seek(0)
                self.log.truncate()
        return "OK"

    def record(self, netfn, cmd, data):
        if self.log is None:
            return
        with self.log_lock:
            self.log.write(" ".join("%02x" % byte for byte in bytes([netfn, cmd]) + data) + "\n")
            self.log.flush()

    def respond(self, netfn, cmd, data):
        reply = self.script.reply_for(netfn, cmd, data) or {"bmc": True}
        if reply.get("none"):
            return "NONE"
        if "send_errno" in reply:
            return "FAIL %d" % number(reply["send_errno"])
        if "data" in reply:
            body = hex_bytes(reply["data"])
        elif "cc" in reply:
            body = bytes([number(reply["cc"])])
        else:
            try:
                body = self.bmc.answer(netfn, cmd, data)
            except Exception:  # a fault of ours must not look like a silent BMC
                traceback.print_exc()
                body = bytes([CC_UNSPECIFIED])
        line = "RSP %02x %02x %s" % (number(reply.get("netfn", netfn + 1)), number(reply.get("cmd", cmd)),
                                      body.hex() if body else "-")
        if "msgid" in reply:
            line += " msgid=%d" % number(reply["msgid"])
        return line

    def serve_forever(self):
        self.server.serve_forever()

    def start(self):
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()
        return self

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        if os.path.exists(self.socket_path):
            os.unlink(self.socket_path)
        if self.log is not None:
            self.log.close()


def certificate_fingerprint(pem_path):
    with open(pem_path, encoding="ascii") as pem:
        return hashlib.sha256(ssl.PEM_cert_to_DER_cert(pem.read())).digest()


def main(argv):
    parser = argparse.ArgumentParser(description="The BMC behind the fake IPMI device.")
    parser.add_argument("--vendor", required=True, choices=sorted(VENDOR_IDS))
    parser.add_argument("--socket", required=True, help="Unix socket the fake device connects to")
    parser.add_argument("--log", help="append the bytes of every request here")
    parser.add_argument("--script", help="JSON file of state and scripted replies")
    parser.add_argument("--cert", help="PEM certificate whose SHA-256 fingerprint the BMC reports")
    args = parser.parse_args(argv)

    spec = {}
    if args.script:
        with open(args.script, encoding="utf-8") as script_file:
            spec = json.load(script_file)
    fingerprint = certificate_fingerprint(args.cert) if args.cert else None
    bmc, script = bmc_for(spec, args.vendor, fingerprint)
    responder = IpmiResponder(bmc, args.socket, args.log, script)

    def stop(signum, frame):
        threading.Thread(target=responder.server.shutdown).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    print("READY", flush=True)
    responder.serve_forever()
    responder.server.server_close()
    if os.path.exists(args.socket):
        os.unlink(args.socket)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
