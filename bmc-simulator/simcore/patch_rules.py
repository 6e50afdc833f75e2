# SPDX-License-Identifier: Apache-2.0
"""Which properties of a PATCH body a resource takes: names it does not have are
unknown, a few (and every annotation) are read-only; OData annotations sent
along are ignored."""

from . import messages
from .tree import PRIVATE_PREFIX

NOT_WRITABLE = frozenset({"Id", "Actions", "Status", "Members", "Members@odata.count", "PowerState",
                          "BootProgress", "UUID", "SystemType"})


def is_ignored(name: str) -> bool:
    return name.startswith("@odata.") or name.startswith(PRIVATE_PREFIX)


def _refusal(message_id: str, name: str, text: str, resolution: str) -> dict:
    entry = messages.message(message_id, text, "Warning", resolution, [name])
    entry["RelatedProperties"] = ["#/" + name]
    return entry


def unknown(name: str) -> dict:
    return _refusal("PropertyUnknown", name,
                    f"The property {name} is not in the list of valid properties for the resource.",
                    "Remove the unknown property from the request body and resubmit the request if the operation failed.")


def not_writable(name: str) -> dict:
    return _refusal("PropertyNotWritable", name,
                    f"The property {name} is a read only property and cannot be assigned a value.",
                    "Remove the property from the request body and resubmit the request if the operation failed.")


def no_operation() -> messages.Response:
    return messages.error(400, "NoOperation",
                          "The request body submitted contain no data to act upon and no changes to the resource took place.",
                          "Add properties in the JSON object and resubmit the request.")


def sort(stored: dict, changes: dict, also_known=(), prefix: str = ""):
    """(the changes the resource takes, messages about those it refuses)."""
    accepted, refused = {}, []
    for key, value in changes.items():
        name = prefix + key
        if is_ignored(key):
            continue
        if key in NOT_WRITABLE or "@" in key:
            refused.append(not_writable(name))
        elif key not in stored and key not in also_known:
            refused.append(unknown(name))
        elif isinstance(value, dict) and isinstance(stored.get(key), dict):
            inner, inner_refused = sort(stored[key], value, (), name + "/")
            refused += inner_refused
            if inner or not inner_refused:
                accepted[key] = inner
        else:
            accepted[key] = value
    return accepted, refused
