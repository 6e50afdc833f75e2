# SPDX-License-Identifier: Apache-2.0
"""The session service: log in with a POST, use X-Auth-Token, log out with DELETE."""

import hmac
import secrets

from . import messages
from .auth import credentials_ok

TOKEN_KEY = "@sim.Token"


class Sessions:
    def __init__(self, state):
        self._state = state

    def collection(self) -> str:
        service = self._state.service_link("SessionService", "/SessionService")
        return self._state.collection_of(service, "Sessions", "/SessionService/Sessions")

    def token_user(self, token: str):
        """UserName of the open session with that token; None when there is none."""
        with self._state.lock:
            for _, body in self._state.store.members(self.collection()):
                stored = body.get(TOKEN_KEY)
                if isinstance(stored, str) and hmac.compare_digest(stored.encode(), token.encode()):
                    return str(body.get("UserName", ""))
        return None

    def open_count(self) -> int:
        return len(list(self._state.store.members(self.collection())))

    def _new_token(self) -> str:
        length = self._state.config.session_token_length
        if length is None:
            return secrets.token_hex(16)
        text = ""
        while len(text) < length:
            text += secrets.token_hex(32)
        return text[:length]

    def create(self, body) -> messages.Response:
        state = self._state
        if not isinstance(body, dict):
            return messages.malformed_json()
        for name in ("UserName", "Password"):
            if not isinstance(body.get(name), str):
                return messages.property_missing(name)
        if state.config.auth and state.config.credentials_configured \
                and not credentials_ok(state, body["UserName"], body["Password"]):
            return messages.error(401, "ResourceAtUriUnauthorized",
                                  "While accessing the resource at the session service, the service received an authorization error.",
                                  "Ensure that the appropriate access is provided for the service in order for it to access the URI.")
        limit = state.config.session_limit
        if limit is not None and self.open_count() >= limit:
            return state.vendor.session_limit_answer()
        collection = self.collection()
        session_id = state.store.next_free_id(collection)
        path = f"{collection}/{session_id}"
        token = self._new_token()
        resource = {
            "@odata.id": path,
            "@odata.type": "#Session.v1_7_0.Session",
            "Id": session_id,
            "Name": "User Session",
            "Description": "Manager User Session",
            "UserName": body["UserName"],
            "SessionType": "Redfish",
            TOKEN_KEY: token,
        }
        resource.update(state.vendor.session_oem(token))
        state.store.put(path, resource)
        return messages.Response(201, state.store.view(path), {"Location": path, "X-Auth-Token": token})
