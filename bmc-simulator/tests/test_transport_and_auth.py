# SPDX-License-Identifier: Apache-2.0
import hashlib
import os
import signal
import ssl
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simharness import Simulator, SimulatorTestCase, mockup  # noqa: E402

USER, PASSWORD = "admin", "simulator-test-pw"


class Authentication(SimulatorTestCase):
    SIMULATOR_ARGS = ("contoso", USER, PASSWORD)
    SIMULATOR_KWARGS = {"token": "bearer-test-token"}

    def test_credentials_decide_access(self):
        cases = [
            ("no credentials", None, {}, 401),
            ("right basic", (USER, PASSWORD), {}, 200),
            ("wrong password", (USER, "nope"), {}, 401),
            ("configured bearer token", "bearer-test-token", {}, 200),
            ("unknown bearer token", "other", {}, 401),
            ("unknown session token", None, {"X-Auth-Token": "abc"}, 401),
        ]
        for name, auth, headers, status in cases:
            with self.subTest(name):
                answer = self.sim.request("GET", "/redfish/v1/Systems", auth=auth, headers=headers)
                self.assertEqual(answer.status, status)
                self.assertEqual(answer.headers["Content-Type"], "application/json")
                if status == 401:
                    self.assertIn("error", answer.json)

    def test_root_and_login_need_no_credentials(self):
        for path in ("/redfish", "/redfish/v1", "/redfish/v1/"):
            with self.subTest(path):
                self.assertEqual(self.sim.request("GET", path).status, 200)
        self.assertEqual(self.sim.request("GET", "/redfish/v1/").json["Vendor"], "Contoso")

    def test_auth_can_be_switched_off_and_credentials_changed(self):
        self.sim.configure(auth=False)
        self.assertEqual(self.sim.request("GET", "/redfish/v1/Systems").status, 200)
        self.sim.configure(auth=True, user="other", password="changed-pw")
        self.assertEqual(self.sim.request("GET", "/redfish/v1/Systems", auth=(USER, PASSWORD)).status, 401)
        self.assertEqual(self.sim.request("GET", "/redfish/v1/Systems", auth=("other", "changed-pw")).status, 200)


class OpenService(unittest.TestCase):
    """No credentials configured: everything is accepted."""

    @classmethod
    def setUpClass(cls):
        cls.sim = Simulator(mockup("public-rackmount1"))

    @classmethod
    def tearDownClass(cls):
        cls.sim.stop()

    def test_shared_mockup_served_in_place_over_keep_alive(self):
        connection = self.sim.connection()
        try:
            first = self.sim.request("GET", "/redfish/v1/Systems", connection=connection)
            second = self.sim.request("GET", first.json["Members"][0]["@odata.id"], connection=connection)
        finally:
            connection.close()
        self.assertEqual(second.status, 200)
        self.assertEqual(second.json["Id"], "437XR1138R2")
        self.assertEqual(int(second.headers["Content-Length"]), len(second.data))

    def test_unknown_resource_is_404_with_error_body(self):
        answer = self.sim.request("GET", "/redfish/v1/Systems/nope", auth=("any", "thing"))
        self.assertEqual(answer.status, 404)
        self.assertIn("ResourceNotFound", answer.json["error"]["@Message.ExtendedInfo"][0]["MessageId"])


class Lifecycle(unittest.TestCase):
    def test_sigterm_stops_while_a_request_hangs_in_a_delay(self):
        sim = Simulator("contoso")
        sim.fault(path="/redfish/v1/Systems", delay=60)
        outcome = {}

        def hang():
            try:
                outcome["status"] = sim.request("GET", "/redfish/v1/Systems").status
            except Exception as exc:  # the connection is closed under the request
                outcome["error"] = exc
        thread = threading.Thread(target=hang)
        thread.start()
        time.sleep(0.3)
        started = time.monotonic()
        sim.process.send_signal(signal.SIGTERM)
        self.assertEqual(sim.wait_gone(), 0)
        self.assertLess(time.monotonic() - started, 5)
        thread.join(10)
        self.assertIn("error", outcome)
        sim.stop()

    def test_certificate_fingerprint_is_published(self):
        sim = Simulator("contoso")
        try:
            pem = ssl.get_server_certificate((sim.host, sim.port))
            expected = hashlib.sha256(ssl.PEM_cert_to_DER_cert(pem)).hexdigest()
            self.assertEqual(sim.control("GET", "info")["certificate_sha256"], expected)
        finally:
            sim.stop()

    def test_unknown_tree_fails_before_listening(self):
        with self.assertRaises(RuntimeError):
            Simulator("no-such-tree")


if __name__ == "__main__":
    unittest.main()
