# SPDX-License-Identifier: Apache-2.0
"""Server-side paging of collections: `page_size` members per answer, the rest
reached through `Members@odata.nextLink`, the request's query with `$skip` set to
the index of the next member (and `$top` to what is left of it)."""

import urllib.parse

from .tree import is_collection

# Characters the next link leaves as they are, so that "$skip=2&$expand=.($levels=1)" reads as sent.
LINK_SAFE = "$().*~,/'@:"


def _next_link(path: str, query: str, skip: int, top) -> str:
    pairs = [(k, v) for k, v in urllib.parse.parse_qsl(query, keep_blank_values=True) if k not in ("$skip", "$top")]
    pairs.append(("$skip", str(skip)))
    if top is not None:
        pairs.append(("$top", str(top)))
    return path + "?" + urllib.parse.urlencode(pairs, safe=LINK_SAFE, quote_via=urllib.parse.quote)


def page(body: dict, path: str, query: str, page_size, skip: int = 0, top=None):
    """The collection body cut to the page the query asks for ($skip, $top, the
    page size); the body itself when it is no collection or nothing is cut."""
    if not is_collection(body):
        return body
    members = body["Members"]
    end = len(members) if top is None else min(len(members), skip + top)
    size = page_size or len(members)
    if skip == 0 and size >= len(members) and end == len(members):
        return body
    shown = dict(body)
    shown["Members"] = members[skip:min(end, skip + size)]
    shown["Members@odata.count"] = len(members)
    following = skip + size
    if following < end:
        shown["Members@odata.nextLink"] = _next_link(path, query, following,
                                                     None if top is None else end - following)
    return shown
