# SPDX-License-Identifier: Apache-2.0
"""What differs between the vendors' BMCs: one row of data each.

The row is chosen by the service root's "Vendor" text; any other tree (the
public mockups, contoso) gets the generic row.
"""

from dataclasses import dataclass

from . import messages
from .tree import ROOT


@dataclass(frozen=True)
class Vendor:
    name: str
    # LastState of a DPU whose OS runs (HPE reports "OEM" there).
    running_last_state: str = "OSRunning"
    # Default answer of ComputerSystem.Reset: 202 runs a task, 200 has a body, 204 none.
    reset_answer: int = 204
    # SimpleUpdate's 202 names the task monitor in a body member "TaskMonitor", not in Location.
    update_monitor_in_body: bool = False
    # Tasks are Dell jobs: "JID_..." ids, mirrored in the job service, Location is the task.
    job_ids: bool = False
    # Session answers carry the token again as Oem/<key>/TokenID.
    session_token_oem: str = None
    # POST /oauth/token hands out bearer tokens.
    oauth: bool = False
    # OEM object (path below a system) whose OSStatus/BootStatus follow BootProgress.
    status_mirror: tuple = ()
    # 200 answers of actions wrap their success message in an "error" object.
    success_in_error_object: bool = False
    # Too many sessions: 503 with the vendor's own message.
    session_limit_message: tuple = ("SessionLimitExceeded",
                                    "The session establishment failed due to the number of simultaneous "
                                    "sessions exceeding the limit of the implementation.")

    def session_limit_answer(self) -> messages.Response:
        message_id, text = self.session_limit_message
        return messages.error(503, message_id, text,
                              "Reduce the number of other sessions before trying to establish the session.")

    def session_oem(self, token: str) -> dict:
        if not self.session_token_oem:
            return {}
        key = self.session_token_oem
        return {"Oem": {key: {"@odata.type": f"#{key}Session.v1_0_0.{key}Session", "TokenID": token}}}

    def action_success_body(self) -> dict:
        if self.success_in_error_object:
            info = messages.success_body()["@Message.ExtendedInfo"]
            return {"error": {"code": "Base.1.16.ExtendedInfo",
                              "message": "See @Message.ExtendedInfo for more information.",
                              "@Message.ExtendedInfo": info}}
        return messages.success_body()


VENDORS = {
    "generic": Vendor("generic"),
    "dell": Vendor("dell", reset_answer=202, job_ids=True, oauth=True,
                   status_mirror=("Oem", "Dell", "DPUConfig"),
                   session_limit_message=("IDRAC.2.9.RAC0218", "The maximum number of user sessions is reached.")),
    "hpe": Vendor("hpe", running_last_state="OEM", reset_answer=200, update_monitor_in_body=True,
                  success_in_error_object=True),
    "lenovo": Vendor("lenovo", reset_answer=204, session_token_oem="Lenovo"),
    "fujitsu": Vendor("fujitsu", reset_answer=202),
}


def detect(store) -> Vendor:
    root = store.get(ROOT) or {}
    text = str(root.get("Vendor", "")).lower()
    for name in ("dell", "hpe", "lenovo", "fujitsu"):
        if name in text:
            return VENDORS[name]
    return VENDORS["generic"]
