# SPDX-License-Identifier: Apache-2.0
"""Starts bmcsim.py as a real process and talks HTTPS to it, as clients do."""

import base64
import http.client
import json
import os
import select
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
SIMULATOR = os.path.join(os.path.dirname(HERE), "bmcsim.py")
# DMTF's public mockups are not part of the repository: ZEZODOVO_MOCKUPS names
# their folder, by default ../shared/mockups beside the repository.
MOCKUPS = os.environ.get("ZEZODOVO_MOCKUPS") or os.path.join(
    os.path.dirname(os.path.dirname(HERE)), "..", "shared", "mockups")


def mockup(name):
    """The mockup's folder; skips the calling test (or class) when it is absent."""
    path = os.path.join(MOCKUPS, name)
    if not os.path.isdir(path):
        raise unittest.SkipTest(f"DMTF public mockup {name!r} not found in {MOCKUPS}; "
                                "set ZEZODOVO_MOCKUPS to the folder holding the mockups to run this test")
    return path


class Answer:
    def __init__(self, status, headers, data):
        self.status, self.headers, self.data = status, headers, data

    @property
    def json(self):
        return json.loads(self.data)


class Simulator:
    def __init__(self, tree="contoso", user=None, password=None, token=None, options=()):
        """options: further command-line arguments, e.g. ("--latency", "50")."""
        self._password_file = None
        command = [sys.executable, SIMULATOR, "--tree", tree, *options]
        if user:
            handle = tempfile.NamedTemporaryFile("w", delete=False, prefix="bmcsim-test-")
            handle.write(password + "\n")
            handle.close()
            self._password_file = handle.name
            command += ["--user", user, "--password-file", handle.name]
        if token:
            command += ["--token", token]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        ready, _, _ = select.select([self.process.stdout], [], [], 20)
        line = self.process.stdout.readline().decode() if ready else ""
        if not line.startswith("LISTENING https://"):
            self.stop()
            raise RuntimeError(f"simulator did not start: {line!r}")
        self.url = line.split()[1]
        parsed = urllib.parse.urlsplit(self.url)
        self.host, self.port = parsed.hostname, parsed.port
        self._tls = ssl.create_default_context()
        self._tls.check_hostname = False
        self._tls.verify_mode = ssl.CERT_NONE

    def stop(self, timeout=10):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout)
        self.process.stdout.close()
        if self._password_file:
            os.unlink(self._password_file)
        return self.process.returncode

    def connection(self, timeout=10):
        return http.client.HTTPSConnection(self.host, self.port, context=self._tls, timeout=timeout)

    def request(self, method, path, body=None, headers=None, auth=None, connection=None):
        """One exchange; `auth` is (user, password), a bearer token text, or None."""
        headers = dict(headers or {})
        if isinstance(auth, tuple):
            headers["Authorization"] = "Basic " + base64.b64encode(":".join(auth).encode()).decode()
        elif isinstance(auth, str):
            headers["Authorization"] = "Bearer " + auth
        if body is not None and not isinstance(body, (bytes, str)):
            body = json.dumps(body)
            headers.setdefault("Content-Type", "application/json")
        own = connection is None
        connection = connection or self.connection()
        try:
            connection.request(method, path, body=body, headers=headers)
            response = connection.getresponse()
            return Answer(response.status, response.headers, response.read())
        finally:
            if own:
                connection.close()

    def control(self, method, path, body=None):
        answer = self.request(method, "/_sim/" + path, body)
        if not 200 <= answer.status < 300:
            raise AssertionError(f"control {method} {path}: {answer.status} {answer.data!r}")
        return answer.json

    def resource(self, path):
        return self.control("GET", "resource?path=" + urllib.parse.quote(path))

    def set_resource(self, path, body):
        return self.control("PUT", "resource?path=" + urllib.parse.quote(path), body)

    def configure(self, **settings):
        return self.control("POST", "config", settings)

    def fault(self, **spec):
        return self.control("POST", "faults", spec)

    def requests(self):
        return self.control("GET", "requests")

    def reset(self):
        self.control("POST", "reset")

    def wait_gone(self, timeout=10):
        deadline = time.monotonic() + timeout
        while self.process.poll() is None and time.monotonic() < deadline:
            time.sleep(0.02)
        return self.process.poll()


class SimulatorTestCase(unittest.TestCase):
    """One simulator for the whole class, reset before every test.
    SIMULATOR_ARGS: the Simulator arguments (tree, user, password, ...)."""

    SIMULATOR_ARGS = ("contoso",)
    SIMULATOR_KWARGS = {}
    AUTH = None

    @classmethod
    def setUpClass(cls):
        cls.sim = Simulator(*cls.SIMULATOR_ARGS, **cls.SIMULATOR_KWARGS)

    @classmethod
    def tearDownClass(cls):
        cls.sim.stop()

    def setUp(self):
        self.sim.reset()

    def send(self, method, path, body=None, **kwargs):
        return self.sim.request(method, path, body, auth=self.AUTH, **kwargs)
