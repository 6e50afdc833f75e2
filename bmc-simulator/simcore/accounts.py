# SPDX-License-Identifier: Apache-2.0
"""Login accounts: Redfish ManagerAccount resources that carry their password.

The password sits in the account resource under the private key "@sim.Password"
(never shown), so the tree, the Redfish handlers and other protocols all see
the same accounts, and a reset restores them with the tree.
"""

import hmac

from . import messages
from .privileges import PREDEFINED
from .tree import ROOT

PASSWORD_KEY = "@sim.Password"


class Accounts:
    def __init__(self, state):
        self._state = state

    def collection(self) -> str:
        service = self._state.service_link("AccountService", "/AccountService")
        return self._state.collection_of(service, "Accounts", "/AccountService/Accounts")

    def find(self, user: str):
        with self._state.lock:
            for path, body in self._state.store.members(self.collection()):
                if body.get("UserName") == user:
                    return path
        return None

    def check(self, user: str, password: str) -> bool:
        with self._state.lock:
            for _, body in self._state.store.members(self.collection()):
                stored = body.get(PASSWORD_KEY)
                if (body.get("UserName") == user and isinstance(stored, str)
                        and body.get("Enabled", True) is not False
                        and hmac.compare_digest(stored.encode(), password.encode())):
                    return True
        return False

    def privileges(self, user: str) -> frozenset:
        """What the account's role assigns; nothing but a login for an unknown role."""
        with self._state.lock:
            path = self.find(user)
            role = (self._state.store.get(path) or {}).get("RoleId") if path else None
            if not isinstance(role, str):
                return frozenset({"Login"})
            roles = self._state.collection_of(self._state.service_link("AccountService", "/AccountService"),
                                              "Roles", "/AccountService/Roles")
            for _, body in self._state.store.members(roles):
                if role in (body.get("Id"), body.get("RoleId")):
                    assigned = body.get("AssignedPrivileges")
                    return frozenset(p for p in assigned if isinstance(p, str)) \
                        if isinstance(assigned, list) else frozenset({"Login"})
            return PREDEFINED.get(role, frozenset({"Login"}))

    def add(self, user: str, password: str, role: str = "Administrator",
            enabled: bool = True, extra: dict = None) -> str:
        """Creates the account; returns its URI (an existing one of that name is replaced)."""
        with self._state.lock:
            store = self._state.store
            existing = self.find(user)
            if existing:
                store.delete(existing)
            collection = self.collection()
            if not store.exists(collection):
                store.put(collection, {"@odata.type": "#ManagerAccountCollection.ManagerAccountCollection",
                                       "Name": "Accounts Collection", "Members": [],
                                       "Members@odata.count": 0}, link_in_parent=False)
            account_id = store.next_free_id(collection)
            path = f"{collection}/{account_id}"
            roles = ROOT + "/AccountService/Roles/" + role
            body = {
                "@odata.id": path,
                "@odata.type": "#ManagerAccount.v1_12_0.ManagerAccount",
                "Id": account_id,
                "Name": "User Account",
                "Description": "User Account",
                "UserName": user,
                "Password": None,
                "RoleId": role,
                "Enabled": enabled,
                "Locked": False,
                "AccountTypes": ["Redfish"],
                "Links": {"Role": {"@odata.id": roles}},
            }
            for key, value in (extra or {}).items():
                if key not in ("Password", "Id", "@odata.id"):
                    body[key] = value
            body[PASSWORD_KEY] = password
            store.put(path, body)
            return path

    def remove(self, user: str) -> bool:
        with self._state.lock:
            path = self.find(user)
            return bool(path) and self._state.store.delete(path)

    def set_password(self, user: str, password: str) -> bool:
        with self._state.lock:
            path = self.find(user)
            if not path:
                return False
            self._state.store.get(path)[PASSWORD_KEY] = password
            return True

    # Redfish side -----------------------------------------------------------

    def password_problem(self, password):
        """An error answer when the password breaks the account service's limits."""
        if not isinstance(password, str):
            return messages.property_value_error("Password", password)
        service = self._state.store.get(self._state.service_link("AccountService", "/AccountService")) or {}
        low, high = service.get("MinPasswordLength"), service.get("MaxPasswordLength")
        if (isinstance(low, int) and len(password) < low) or (isinstance(high, int) and len(password) > high):
            return messages.error(400, "PropertyValueFormatError",
                                  "The value for the property Password is not a format that the property can accept.",
                                  f"Use a password of {low} to {high} characters.", ["(hidden)", "Password"])
        return None

    def create_from_request(self, body) -> messages.Response:
        if not isinstance(body, dict):
            return messages.malformed_json()
        for name in ("UserName", "Password"):
            if name not in body:
                return messages.property_missing(name)
        user = body["UserName"]
        if not isinstance(user, str) or not user:
            return messages.property_value_error("UserName", user)
        problem = self.password_problem(body["Password"])
        if problem:
            return problem
        if self.find(user):
            return messages.error(400, "ResourceAlreadyExists",
                                  "The requested resource already exists.",
                                  "Do not repeat the create operation as the resource has already been created.")
        extra = {k: v for k, v in body.items() if k not in ("UserName", "Password", "RoleId", "Enabled")}
        path = self.add(user, body["Password"], body.get("RoleId", "Administrator"),
                        body.get("Enabled", True) is not False, extra)
        return messages.Response(201, self._state.store.view(path), {"Location": path})
