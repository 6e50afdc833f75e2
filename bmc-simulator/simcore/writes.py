# SPDX-License-Identifier: Apache-2.0
"""PATCH, POST to collections and DELETE on the resource tree."""

import copy
import hashlib
import json

from . import messages, patch_rules
from .accounts import PASSWORD_KEY
from .tree import PRIVATE_PREFIX, parent_of, strip_private

IF_MATCH_KEY = PRIVATE_PREFIX + "IfMatchRequired"
READ_ONLY = ("@odata.id", "@odata.type", "@odata.context", "Id")
EVENT_PROTOCOLS = ("Redfish", "Kafka", "SNMPv1", "SNMPv2c", "SNMPv3", "SMTP", "SyslogTLS", "SyslogTCP", "SyslogUDP",
                   "SyslogRELP", "OEM")


def etag(body: dict) -> str:
    text = json.dumps(strip_private(body), sort_keys=True).encode()
    return 'W/"%s"' % hashlib.sha256(text).hexdigest()[:16]


def merge(target: dict, changes: dict):
    """Redfish PATCH: objects merge member by member, anything else is replaced."""
    for key, value in changes.items():
        if isinstance(value, dict) and isinstance(target.get(key), dict):
            merge(target[key], value)
        else:
            target[key] = copy.deepcopy(value)


def _parse(body: bytes):
    try:
        return json.loads(body.decode("utf-8")) if body.strip() else None
    except (ValueError, UnicodeDecodeError):
        return messages.malformed_json()


def parse_object(body: bytes):
    """The request body as a JSON object, or an error answer."""
    parsed = _parse(body)
    if isinstance(parsed, messages.Response):
        return parsed
    if not isinstance(parsed, dict):
        return messages.malformed_json()
    return parsed


def _is_account(state, path: str) -> bool:
    return parent_of(path) == state.accounts.collection()


def patch(state, path: str, headers, body: bytes) -> messages.Response:
    store = state.store
    resource = store.get(path)
    if resource is None:
        return messages.not_found(path)
    changes = parse_object(body)
    if isinstance(changes, messages.Response):
        return changes
    condition = headers.get("If-Match")
    if resource.get(IF_MATCH_KEY) and not condition:
        return messages.error(428, "PreconditionRequired",
                              "A precondition header or annotation is required to change the resource.",
                              "Try the request again with an If-Match header.")
    if condition and condition.strip() != "*" and etag(resource) not in [c.strip() for c in condition.split(",")]:
        return messages.error(412, "PreconditionFailed",
                              "The ETag supplied did not match the ETag required to change this resource.",
                              "Try the operation again using the appropriate ETag.")
    if all(patch_rules.is_ignored(key) for key in changes):
        return patch_rules.no_operation()
    account = _is_account(state, path)
    changes, refused = patch_rules.sort(resource, changes, ("Password",) if account else ())
    if not changes:
        return messages.Response(400, messages.errors_body(refused))
    if account and "Password" in changes:
        problem = state.accounts.password_problem(changes["Password"])
        if problem:
            return problem
    answer = state.config.patch_answer
    if answer >= 400:
        return messages.error(answer, "InternalError",
                              "The request failed due to an internal service error.  The service is still operational.",
                              "Resubmit the request.  If the problem persists, consider resetting the service.")
    if account and "Password" in changes:
        resource[PASSWORD_KEY] = changes.pop("Password")
    merge(resource, changes)
    if refused:
        # Partly applied: the resource with a message for each property left out.
        shown = store.view(path)
        shown["@Message.ExtendedInfo"] = refused
        return messages.Response(200, shown, {"ETag": etag(resource)})
    if answer == 204:
        return messages.Response(204)
    return messages.Response(200, store.view(path), {"ETag": etag(resource)})


def post_to_collection(state, path: str, body: bytes) -> messages.Response:
    parsed = parse_object(body)
    if isinstance(parsed, messages.Response):
        return parsed
    if path == state.accounts.collection():
        return state.accounts.create_from_request(parsed)
    store = state.store
    if str((store.get(path) or {}).get("@odata.type", "")).startswith("#EventDestinationCollection."):
        refusal = _subscription_refusal(parsed)
        if refusal:
            return refusal
    member_id = state.store.next_free_id(path)
    member = f"{path}/{member_id}"
    created = {k: v for k, v in parsed.items() if not k.startswith(PRIVATE_PREFIX) and k not in READ_ONLY}
    created.update({"@odata.id": member, "Id": member_id})
    created.setdefault("Name", member_id)
    store.put(member, created)
    return messages.Response(201, store.view(member), {"Location": member})


def _subscription_refusal(subscription: dict):
    """Why an event subscription cannot be made, or None."""
    if not isinstance(subscription.get("Destination"), str) or not subscription["Destination"]:
        return messages.property_missing("Destination")
    protocol = subscription.get("Protocol", "Redfish")
    if protocol not in EVENT_PROTOCOLS:
        return messages.property_value_not_in_list("Protocol", protocol)
    return None


def delete(state, path: str) -> messages.Response:
    store = state.store
    if not store.exists(path):
        return messages.not_found(path)
    answer = state.config.delete_answer
    if answer >= 400:
        return messages.error(answer, "InternalError",
                              "The request failed due to an internal service error.  The service is still operational.",
                              "Resubmit the request.  If the problem persists, consider resetting the service.")
    store.delete(path)
    state.read_hooks.pop(path, None)
    if answer == 204:
        return messages.Response(204)
    return messages.Response(answer, messages.success_body())
