# SPDX-License-Identifier: Apache-2.0
"""The answer an injected fault dictates in place of the service's."""

import json

from . import messages


def fault_response(state, fault: dict, method: str, path: str):
    """The answer a fault dictates instead of the service's; None when it dictates none."""
    if not any(key in fault for key in ("status", "body", "malformed", "huge")):
        return None
    status = fault.get("status", 200)
    if fault.get("malformed"):
        broken = '{"@odata.id": "%s", "Name": "Malformed answer", "Members": [{"@odata.id": ' % path
        return messages.Response(status, broken.encode())
    if "huge" in fault:
        with state.lock:
            base = state.store.view(path) if method in ("GET", "HEAD") else None
        base = base or {"@odata.id": path}
        room = fault["huge"] - len(json.dumps(base, indent=2)) - 20
        base["Padding"] = "x" * max(0, room)
        return messages.Response(status, base)
    if "body" in fault:
        return messages.Response(status, fault["body"])
    if status >= 400:
        return messages.error(status, "GeneralError", "A general error has occurred.",
                              "None.")
    return messages.Response(status)
