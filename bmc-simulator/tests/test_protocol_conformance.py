# SPDX-License-Identifier: Apache-2.0
"""What a Redfish service must do beyond serving its tree: OData documents,
headers, PATCH semantics, sessions and the privilege model."""

import os
import socket
import ssl
import sys
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simharness import Simulator, SimulatorTestCase, mockup  # noqa: E402

ADMIN = ("admin", "conformance-pw")
R = "/redfish/v1"
DPU = R + "/Systems/dpu0"
ACCOUNTS = R + "/AccountService/Accounts"
SESSIONS = R + "/SessionService/Sessions"
PASSWORD = "Role-test-pw-1"
EDMX = "{http://docs.oasis-open.org/odata/ns/edmx}"


def message_ids(body):
    info = body["error"]["@Message.ExtendedInfo"] if "error" in body else body["@Message.ExtendedInfo"]
    return [m["MessageId"].rsplit(".", 1)[1] for m in info]


class Documents(SimulatorTestCase):
    SIMULATOR_ARGS = ("contoso", *ADMIN)

    def test_odata_service_and_metadata_documents_need_no_credentials(self):
        service = self.send("GET", R + "/odata")
        self.assertEqual((service.status, service.headers["Content-Type"]), (200, "application/json"))
        self.assertEqual(service.json["@odata.context"], R + "/$metadata")
        self.assertIn({"name": "Systems", "kind": "Singleton", "url": R + "/Systems"}, service.json["value"])
        metadata = self.send("GET", R + "/$metadata")
        self.assertEqual((metadata.status, metadata.headers["Content-Type"]), (200, "application/xml"))
        document = ET.fromstring(metadata.data)
        included = {i.get("Namespace") for i in document.iter(EDMX + "Include")}
        self.assertTrue({"ComputerSystem", "ComputerSystem.v1_22_0", "ContosoComputerSystem.v1_0_0",
                         "ServiceRoot.v1_16_0"} <= included)
        container = document.find(".//{http://docs.oasis-open.org/odata/ns/edm}EntityContainer")
        self.assertEqual(container.get("Extends"), "ServiceRoot.v1_16_0.ServiceContainer")

    def test_allow_and_link_headers(self):
        # method, path, status, Allow, schema named by Link (None: no Link)
        cases = [
            ("GET", R + "/", 200, "GET, HEAD", "ServiceRoot.v1_16_0"),
            ("HEAD", R + "/", 200, "GET, HEAD", "ServiceRoot.v1_16_0"),
            ("GET", R + "/Systems", 200, "GET, HEAD", "ComputerSystemCollection"),
            ("GET", DPU, 200, "GET, HEAD, PATCH", "ComputerSystem.v1_22_0"),
            ("GET", R + "/AccountService", 200, "GET, HEAD, PATCH", "AccountService.v1_15_0"),
            ("GET", ACCOUNTS, 200, "GET, HEAD, POST", "ManagerAccountCollection"),
            ("GET", ACCOUNTS + "/2", 200, "GET, HEAD, PATCH, DELETE", "ManagerAccount.v1_12_0"),
            ("GET", R + "/AccountService/Roles/ReadOnly", 200, "GET, HEAD", "Role.v1_3_1"),
            ("GET", R + "/TaskService/Tasks", 200, "GET, HEAD", "TaskCollection"),
            ("PATCH", R + "/", 405, "GET, HEAD", None),
            ("POST", R + "/", 405, "GET, HEAD", None),
            ("DELETE", R + "/", 405, "GET, HEAD", None),
            ("PATCH", R + "/Systems", 405, "GET, HEAD", None),
            ("PATCH", R + "/AccountService/Roles/ReadOnly", 405, "GET, HEAD", None),
            ("DELETE", R + "/AccountService", 405, "GET, HEAD, PATCH", None),
            ("GET", DPU + "/Actions/ComputerSystem.Reset", 405, "POST", None),
            # The BMC's own parts are neither made nor removed by clients.
            ("POST", R + "/Managers", 405, "GET, HEAD", None),
            ("DELETE", R + "/Managers/BMC", 405, "GET, HEAD, PATCH", None),
            ("POST", R + "/Systems", 405, "GET, HEAD", None),
            ("DELETE", DPU, 405, "GET, HEAD, PATCH", None),
        ]
        for method, path, status, allow, schema in cases:
            with self.subTest(f"{method} {path}"):
                answer = self.sim.request(method, path, b"{}" if method in ("PATCH", "POST") else None, auth=ADMIN)
                self.assertEqual(answer.status, status)
                self.assertEqual(answer.headers["Allow"], allow)
                link = answer.headers.get("Link")
                if schema:
                    self.assertEqual(link, f"<http://redfish.dmtf.org/schemas/v1/{schema}.json>; rel=describedby")
                else:
                    self.assertIsNone(link)

    def test_odata_version_is_checked(self):
        for version, status in ((None, 200), ("4.0", 200), ("4.1", 412), ("3.0", 412)):
            with self.subTest(version):
                headers = {"OData-Version": version} if version else {}
                answer = self.sim.request("GET", R + "/Systems", headers=headers, auth=ADMIN)
                self.assertEqual(answer.status, status)
                self.assertEqual(answer.headers["OData-Version"], "4.0")

    def test_connection_close_is_echoed_and_kept_to(self):
        kept = self.sim.request("GET", R + "/")
        self.assertIsNone(kept.headers.get("Connection"))
        tls = ssl.create_default_context()
        tls.check_hostname, tls.verify_mode = False, ssl.CERT_NONE
        with socket.create_connection((self.sim.host, self.sim.port), timeout=10) as raw, \
                tls.wrap_socket(raw) as connection:
            connection.sendall(b"GET /redfish/v1/ HTTP/1.1\r\nHost: bmc\r\nConnection: close\r\n\r\n")
            received = b""
            while chunk := connection.recv(65536):  # ends only when the simulator closes
                received += chunk
        self.assertIn(b"\r\nConnection: close\r\n", received.split(b"\r\n\r\n", 1)[0] + b"\r\n")


class MockupDocuments(unittest.TestCase):
    def test_mockup_metadata_registry_files_and_no_copyright(self):
        sim = Simulator(mockup("public-rackmount1"))
        self.addCleanup(sim.stop)
        metadata = sim.request("GET", R + "/$metadata")
        self.assertEqual(metadata.headers["Content-Type"], "application/xml")
        self.assertIn(b"EntityContainer", metadata.data)
        registry = sim.request("GET", R + "/Registries/Base.1.5.0.json")
        self.assertEqual(registry.status, 200)
        self.assertEqual(registry.json["Id"], "Base.1.5.0")
        self.assertNotIn("@Redfish.Copyright", sim.request("GET", R + "/EventService").json)


class Patching(SimulatorTestCase):
    SIMULATOR_ARGS = ("contoso", *ADMIN)
    AUTH = ADMIN

    def test_patch_takes_known_writable_properties_only(self):
        # body, status, message ids, AssetTag afterwards
        cases = [
            ({"AssetTag": "a"}, 200, None, "a"),
            ({"NoSuchProperty": 1}, 400, ["PropertyUnknown"], ""),
            ({"AssetTag": "b", "NoSuchProperty": 1, "PowerState": "Off"}, 200,
             ["PropertyUnknown", "PropertyNotWritable"], "b"),
            ({"Oem": {"Contoso": {"Nope": 1}}}, 400, ["PropertyUnknown"], ""),
            ({"Id": "other"}, 400, ["PropertyNotWritable"], ""),
            ({"@odata.id": DPU + "/"}, 400, ["NoOperation"], ""),
            ({}, 400, ["NoOperation"], ""),
            ({"AssetTag": "c", "@odata.id": DPU}, 200, None, "c"),
            ({"Boot": {"BootSourceOverrideTarget": "Pxe", "Bogus": 1}}, 200, ["PropertyUnknown"], ""),
        ]
        for body, status, ids, tag in cases:
            with self.subTest(body):
                self.sim.reset()
                answer = self.send("PATCH", DPU, body)
                self.assertEqual(answer.status, status)
                if ids:
                    self.assertEqual(message_ids(answer.json), ids)
                else:
                    self.assertNotIn("@Message.ExtendedInfo", answer.json)
                if status == 200:
                    self.assertEqual(answer.json["@odata.id"], DPU)
                stored = self.sim.resource(DPU)
                self.assertEqual(stored["AssetTag"], tag)
                self.assertNotIn("NoSuchProperty", stored)
        self.assertEqual(self.sim.resource(DPU)["Boot"]["BootSourceOverrideTarget"], "Pxe")
        self.assertEqual(message_ids(answer.json), ["PropertyUnknown"])
        self.assertEqual(answer.json["@Message.ExtendedInfo"][0]["MessageArgs"], ["Boot/Bogus"])

    def test_account_password_is_writable_though_never_shown(self):
        answer = self.send("PATCH", ACCOUNTS + "/2", {"Password": "Another-pw-1"})
        self.assertEqual(answer.status, 200)
        self.assertIsNone(answer.json.get("Password"))


class SessionsAndPrivileges(SimulatorTestCase):
    SIMULATOR_ARGS = ("contoso", *ADMIN)
    AUTH = ADMIN

    def test_login_also_at_the_members_uri(self):
        login = self.sim.request("POST", SESSIONS + "/Members", {"UserName": ADMIN[0], "Password": ADMIN[1]})
        self.assertEqual(login.status, 201)
        self.assertTrue(login.headers["Location"].startswith(SESSIONS + "/"))
        token = {"X-Auth-Token": login.headers["X-Auth-Token"]}
        self.assertEqual(self.sim.request("GET", R + "/Systems", headers=token).status, 200)

    def add_user(self, name, role):
        created = self.send("POST", ACCOUNTS, {"UserName": name, "Password": PASSWORD, "RoleId": role})
        self.assertEqual(created.status, 201)
        return created.headers["Location"]

    def test_roles_decide_writes(self):
        readonly = self.add_user("reader", "ReadOnly")
        operator = self.add_user("operator2", "Operator")
        admin_account = self.add_user("admin2", "Administrator")
        manager_interface = R + "/Managers/BMC/HostInterfaces/1"
        # user, method, path, body, status
        cases = [
            ("reader", "GET", DPU, None, 200),
            ("reader", "PATCH", DPU, {"AssetTag": "r"}, 403),
            ("reader", "POST", DPU + "/Actions/ComputerSystem.Reset", {"ResetType": "ForceRestart"}, 403),
            ("reader", "PATCH", readonly, {"Password": PASSWORD}, 200),
            ("reader", "PATCH", readonly, {"RoleId": "Administrator"}, 403),
            ("reader", "PATCH", operator, {"Password": PASSWORD}, 403),
            ("operator2", "PATCH", DPU, {"AssetTag": "o"}, 200),
            ("operator2", "POST", DPU + "/Actions/ComputerSystem.Reset", {"ResetType": "ForceRestart"}, 204),
            ("operator2", "POST", ACCOUNTS, {"UserName": "x1", "Password": "Xx-password-1"}, 403),
            ("operator2", "DELETE", readonly, None, 403),
            ("operator2", "PATCH", manager_interface, {"InterfaceEnabled": True}, 403),
            ("operator2", "PATCH", R + "/AccountService", {"MinPasswordLength": 9}, 403),
            ("admin2", "PATCH", manager_interface, {"InterfaceEnabled": True}, 200),
            ("admin2", "PATCH", R + "/AccountService/Roles/Operator", {"AssignedPrivileges": ["Login"]}, 405),
            ("admin2", "DELETE", readonly, None, 204),
        ]
        self.assertTrue(self.sim.resource(manager_interface))
        for user, method, path, body, status in cases:
            with self.subTest(f"{user} {method} {path} {body}"):
                answer = self.sim.request(method, path, body, auth=(user, PASSWORD))
                self.assertEqual(answer.status, status, answer.data)
                if status == 403:
                    self.assertEqual(message_ids(answer.json), ["InsufficientPrivilege"])
        self.assertEqual(self.sim.resource(admin_account)["RoleId"], "Administrator")

    def test_a_session_holds_its_users_role_and_may_end_itself_only(self):
        self.add_user("reader", "ReadOnly")
        logins = [self.sim.request("POST", SESSIONS, {"UserName": user, "Password": password})
                  for user, password in (("reader", PASSWORD), ADMIN)]
        reader = {"X-Auth-Token": logins[0].headers["X-Auth-Token"]}
        self.assertEqual(self.sim.request("PATCH", DPU, {"AssetTag": "s"}, headers=reader).status, 403)
        self.assertEqual(self.sim.request("DELETE", logins[1].headers["Location"], headers=reader).status, 403)
        self.assertEqual(self.sim.request("DELETE", logins[0].headers["Location"], headers=reader).status, 204)
        self.assertEqual(self.sim.request("GET", R + "/Systems", headers=reader).status, 401)


if __name__ == "__main__":
    unittest.main()
