# SPDX-License-Identifier: Apache-2.0
"""POSTs to actions: reset of systems, SimpleUpdate, and any other declared action."""

from . import messages
from .power import play_reset
from .tree import normalize

RESET_TYPES = ["On", "ForceOff", "GracefulShutdown", "GracefulRestart", "ForceRestart", "Nmi",
               "ForceOn", "PushPowerButton", "PowerCycle", "FullPowerCycle"]


def _declared(resource: dict, path: str):
    """(name, action object) of the action whose target is `path`."""
    actions = resource.get("Actions") if isinstance(resource, dict) else None
    if not isinstance(actions, dict):
        return None, None
    candidates = list(actions.items())
    if isinstance(actions.get("Oem"), dict):
        candidates += list(actions["Oem"].items())
    for name, entry in candidates:
        if isinstance(entry, dict) and isinstance(entry.get("target"), str) \
                and normalize(entry["target"]) == path:
            return name, entry
    return None, None


def parameter_missing(action: str, name: str) -> messages.Response:
    return messages.error(400, "ActionParameterMissing",
                          f"The action {action} requires the parameter {name} to be present in the request body.",
                          "Supply the action with the required parameter in the request body when the request is resubmitted.",
                          [action, name])


def parameter_not_supported(action: str, name: str, value) -> messages.Response:
    return messages.error(400, "ActionParameterNotSupported",
                          f"The parameter {name} for the action {action} is not supported on the target resource.",
                          "Remove the parameter supplied and resubmit the request if the operation failed.",
                          [str(value), action])


def _answer(state, default: int, task_name: str, path: str, monitor_in_body: bool = False):
    configured = state.config.action_answer
    answer = configured or default
    if answer >= 400:
        return messages.error(answer, "InternalError",
                              "The request failed due to an internal service error.  The service is still operational.",
                              "Resubmit the request.  If the problem persists, consider resetting the service."), False
    if answer == 204:
        return messages.Response(204), True
    if answer == 200:
        return messages.Response(200, state.vendor.action_success_body()), True
    task = state.tasks.start(task_name, path)
    monitor = state.tasks.monitor_uri(task)
    if monitor_in_body and configured is None:
        body = {"TaskMonitor": monitor}
        body.update(messages.success_body())
        return messages.Response(202, body), True
    return messages.Response(202, state.store.view(task.task_path), {"Location": monitor}), True


def reset(state, owner: str, name: str, entry: dict, body, path: str):
    if not isinstance(body, dict):
        return messages.malformed_json()
    if "ResetType" not in body:
        return parameter_missing(name.lstrip("#"), "ResetType")
    reset_type = body["ResetType"]
    allowed = entry.get("ResetType@Redfish.AllowableValues") or RESET_TYPES
    if reset_type not in allowed:
        return parameter_not_supported(name.lstrip("#"), "ResetType", reset_type)
    response, accepted = _answer(state, state.vendor.reset_answer, f"Reset {reset_type}", path)
    if accepted and "ComputerSystem" in name:
        play_reset(state, owner, reset_type)
    return response


def simple_update(state, owner: str, name: str, entry: dict, body, path: str):
    action = name.lstrip("#")
    if not isinstance(body, dict):
        return messages.malformed_json()
    if not isinstance(body.get("ImageURI"), str) or not body["ImageURI"]:
        return parameter_missing(action, "ImageURI")
    protocols = entry.get("TransferProtocol@Redfish.AllowableValues") or ["HTTP", "HTTPS"]
    if "TransferProtocol" in body and body["TransferProtocol"] not in protocols:
        return parameter_not_supported(action, "TransferProtocol", body["TransferProtocol"])
    targets = body.get("Targets", [])
    if not isinstance(targets, list) or not all(
            isinstance(t, str) and state.store.exists(normalize(t)) for t in targets):
        return messages.error(400, "ActionParameterValueError",
                              f"The value for the parameter Targets in the action {action} is invalid.",
                              "Correct the value for the parameter in the request body and resubmit the request if the operation failed.",
                              ["Targets", action])
    response, _ = _answer(state, 202, "Simple Update", path, state.vendor.update_monitor_in_body)
    return response


def other(state, owner: str, name: str, entry: dict, body, path: str):
    response, _ = _answer(state, 204, name.lstrip("#"), path)
    return response


HANDLERS = {
    "#ComputerSystem.Reset": reset,
    "#Manager.Reset": reset,
    "#Chassis.Reset": reset,
    "#UpdateService.SimpleUpdate": simple_update,
}


def post(state, path: str, body) -> messages.Response:
    owner = path.split("/Actions/", 1)[0]
    resource = state.store.get(owner)
    name, entry = _declared(resource, path)
    if name is None:
        return messages.not_found(path)
    return HANDLERS.get(name, other)(state, owner, name, entry, body, path)
