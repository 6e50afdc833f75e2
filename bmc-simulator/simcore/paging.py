# SPDX-License-Identifier: Apache-2.0
"""Server-side paging of collections: `page_size` members per answer, the rest
reached through `Members@odata.nextLink` (`?$skip=<index of the next member>`)."""

import urllib.parse

from . import messages
from .tree import is_collection


def skip_of(query: str):
    """The `$skip` of the query: 0 when absent, None when it is not a count."""
    values = urllib.parse.parse_qs(query, keep_blank_values=True).get("$skip")
    if not values:
        return 0
    text = values[-1]
    return int(text) if text.isdigit() else None


def bad_skip(query: str) -> messages.Response:
    value = urllib.parse.parse_qs(query, keep_blank_values=True)["$skip"][-1]
    return messages.error(400, "QueryParameterValueFormatError",
                          f"The value '{value}' for the parameter $skip is of a different format than the parameter can accept.",
                          "Correct the value for the query parameter in the request and resubmit the request if the operation failed.",
                          [value, "$skip"])


def page(body: dict, path: str, query: str, page_size):
    """The collection body cut to the page the query asks for; the body itself
    when it is no collection, or when paging is off and no `$skip` is given."""
    if not is_collection(body):
        return body
    skip = skip_of(query)
    members = body["Members"]
    size = page_size or len(members)
    if skip == 0 and size >= len(members):
        return body
    shown = dict(body)
    shown["Members"] = members[skip:skip + size]
    shown["Members@odata.count"] = len(members)
    following = skip + size
    if following < len(members):
        shown["Members@odata.nextLink"] = f"{path}?$skip={following}"
    return shown
