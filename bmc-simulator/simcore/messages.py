# SPDX-License-Identifier: Apache-2.0
"""Answers and Redfish message bodies shared by every handler."""

from dataclasses import dataclass, field
from typing import Any

REGISTRY = "Base.1.16"


@dataclass
class Response:
    """One HTTP answer. `body` is JSON-able, raw bytes, or None for no body."""
    status: int
    body: Any = None
    headers: dict = field(default_factory=dict)
    content_type: str = "application/json"


def message(message_id: str, text: str, severity: str = "Critical",
            resolution: str = "None.", args=None) -> dict:
    entry = {
        "@odata.type": "#Message.v1_1_1.Message",
        "MessageId": message_id if "." in message_id else f"{REGISTRY}.{message_id}",
        "Message": text,
        "MessageSeverity": severity,
        "Resolution": resolution,
    }
    if args:
        entry["MessageArgs"] = list(args)
    return entry


def error_body(message_id: str, text: str, resolution: str = "None.", args=None,
               code: str = None) -> dict:
    body = errors_body([message(message_id, text, "Critical", resolution, args)])
    if code:
        body["error"]["code"] = code
    return body


def errors_body(entries: list) -> dict:
    """An error answer carrying several messages; the first one names it."""
    return {
        "error": {
            "code": entries[0]["MessageId"],
            "message": entries[0]["Message"],
            "@Message.ExtendedInfo": entries,
        }
    }


def error(status: int, message_id: str, text: str, resolution: str = "None.",
          args=None, headers=None) -> Response:
    return Response(status, error_body(message_id, text, resolution, args), dict(headers or {}))


def success_body() -> dict:
    return {"@Message.ExtendedInfo": [
        message("Success", "The request completed successfully.", "OK")]}


def not_found(path: str) -> Response:
    return error(404, "ResourceNotFound",
                 f"The requested resource of type Resource named '{path}' was not found.",
                 "Provide a valid resource identifier and resubmit the request.", [path])


def not_allowed(method: str, path: str, allowed=("GET", "HEAD")) -> Response:
    return error(405, "OperationNotAllowed",
                 f"The {method} operation is not allowed on the resource '{path}'.",
                 "Resubmit the request with a supported operation.",
                 headers={"Allow": ", ".join(allowed)})


def malformed_json() -> Response:
    return error(400, "MalformedJSON",
                 "The request body submitted was malformed JSON and could not be parsed by the receiving service.",
                 "Ensure that the request body is valid JSON and resubmit the request.")


def property_missing(name: str) -> Response:
    return error(400, "PropertyMissing",
                 f"The property {name} is a required property and must be included in the request.",
                 "Ensure that the property is in the request body and has a valid value and resubmit the request if the operation failed.",
                 [name])


def property_value_error(name: str, value) -> Response:
    return error(400, "PropertyValueFormatError",
                 f"The value '{value}' for the property {name} is not a format that the property can accept.",
                 "Correct the value for the property in the request body and resubmit the request if the operation failed.",
                 [str(value), name])


def property_value_not_in_list(name: str, value) -> Response:
    return error(400, "PropertyValueNotInList",
                 f"The value '{value}' for the property {name} is not in the list of acceptable values.",
                 "Choose a value from the enumeration list that the implementation can support and resubmit the request if the operation failed.",
                 [str(value), name])


def unauthorized() -> Response:
    return error(401, "NoValidSession",
                 "There is no valid session established with the implementation.",
                 "Establish a session before attempting any operations.",
                 headers={"WWW-Authenticate": 'Basic realm="Redfish"'})
