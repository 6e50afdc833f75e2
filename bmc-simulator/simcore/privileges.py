# SPDX-License-Identifier: Apache-2.0
"""The privilege model: which privilege a write needs, and who holds it.

Reads need only a login. Writes need the privilege of the part of the service
they change; an account's privileges are those its role assigns (the role
resources of the account service, or the three predefined roles when the tree
has none).
"""

from dataclasses import dataclass

from . import messages
from .tree import ROOT

ADMINISTRATOR = frozenset({"Login", "ConfigureManager", "ConfigureUsers", "ConfigureComponents", "ConfigureSelf"})
PREDEFINED = {
    "Administrator": ADMINISTRATOR,
    "Operator": frozenset({"Login", "ConfigureComponents", "ConfigureSelf"}),
    "ReadOnly": frozenset({"Login", "ConfigureSelf"}),
}


@dataclass(frozen=True)
class Caller:
    user: object  # None: the simulator's own credentials, or no credentials configured
    privileges: frozenset


SERVICE = Caller(None, ADMINISTRATOR)


def _under(path: str, base: str) -> bool:
    return bool(base) and (path == base or path.startswith(base + "/"))


def required(state, method: str, path: str, changes, caller: Caller) -> str:
    """The privilege a write needs. `changes`: the PATCH body's names, if any."""
    sessions = state.sessions.collection()
    if _under(path, sessions) and path != sessions and method == "DELETE":
        body = state.store.get(path) or {}
        return "Login" if caller.user is not None and body.get("UserName") == caller.user else "ConfigureManager"
    account_service = state.service_link("AccountService", "/AccountService")
    if _under(path, state.accounts.collection()):
        own = caller.user is not None and path == state.accounts.find(caller.user)
        return "ConfigureSelf" if own and method == "PATCH" and set(changes or ()) <= {"Password"} \
            else "ConfigureUsers"
    if _under(path, account_service):
        return "ConfigureUsers"
    if _under(path, ROOT + "/Managers") or _under(path, state.service_link("SessionService", "/SessionService")):
        return "ConfigureManager"
    return "ConfigureComponents"


def check(state, method: str, path: str, changes, caller: Caller):
    """None when the caller may write there; the 403 answer otherwise."""
    if required(state, method, path, changes, caller) in caller.privileges:
        return None
    return messages.error(403, "InsufficientPrivilege",
                          "There are insufficient privileges for the account or credentials associated with the "
                          "current session to perform the requested operation.",
                          "Either abandon the operation or change the associated access rights and resubmit the "
                          "request if the operation failed.")
