# SPDX-License-Identifier: Apache-2.0
"""Query options of a GET as the profile in use serves them.

`plan` reads the options (or answers why not); `shape` filters and pages a
collection under the state lock; `finish` expands, answers `only` and selects,
outside the lock, reading each expanded resource through `read(path)` (the
service's own read path, injected faults included).
"""

import re
import urllib.parse
from dataclasses import dataclass

from . import messages, paging, query_filter
from .query_profiles import PROFILES
from .tree import is_collection, normalize, parent_of

# OData's system query options: a `$` parameter outside them is unknown (501).
ODATA_OPTIONS = frozenset({"$expand", "$select", "$filter", "$top", "$skip", "$orderby", "$count", "$search",
                           "$format", "$apply", "$compute", "$index", "$schemaversion", "$skiptoken",
                           "$deltatoken", "$levels", "$id"})
ALWAYS_SELECTED = ("@odata.id", "@odata.type", "@odata.etag", "@odata.context")
COLLECTION_KEYS = ("Members", "Members@odata.count", "Members@odata.nextLink")
EXPAND = re.compile(r"([.*~])(?:\(\$levels=(\d+)\))?")
SELECTED_NAME = re.compile(r"[A-Za-z0-9_#@.]+")


@dataclass
class Plan:
    profile: object
    query: str = ""
    expand: tuple = None  # (form, levels)
    select: list = None   # paths, each a list of names
    filter: object = None
    only: bool = False
    skip: int = 0
    top: int = None

    @property
    def expands_members(self) -> bool:
        return self.expand is not None or (self.filter is not None and self.profile.filter_expands)


class Refused(Exception):
    def __init__(self, response):
        super().__init__(response.status)
        self.response = response


def _invalid(name: str, value: str):
    return messages.error(400, "QueryParameterValueFormatError",
                          f"The value '{value}' for the parameter {name} is of a different format than the "
                          "parameter can accept.",
                          "Correct the value for the query parameter in the request and resubmit the request if "
                          "the operation failed.", [value, name])


def _refuse(profile, name: str):
    """Refused as the profile refuses an option it does not serve; returns when it ignores it."""
    if profile.refusal == "ignore":
        return
    if profile.refusal == 400:
        raise Refused(messages.error(400, "QueryNotSupported", "Querying is not supported by the implementation.",
                                     "Remove the query parameters and resubmit the request if the operation "
                                     "failed."))
    raise Refused(messages.error(501, "QueryParameterUnsupported", f"Query parameter '{name}' is not supported.",
                                 "Correct or remove the query parameter and resubmit the request.", [name]))


def _bad_value(profile, name: str, value: str):
    if profile.refusal != "ignore":
        raise Refused(_invalid(name, value))


def _expand(plan, path, value):
    profile = plan.profile
    if not profile.expand:
        return _refuse(profile, "$expand")
    match = EXPAND.fullmatch(value)
    if not match:
        return _bad_value(profile, "$expand", value)
    form, levels = match.group(1), int(match.group(2) or 1)
    if profile.levels_as_one:
        form, levels = ("." if form == "*" else form), 1
    if form not in profile.expand:
        return _refuse(profile, "$expand")
    if levels < 1 or levels > profile.max_levels:
        raise Refused(messages.error(400, "QueryParameterOutOfRange",
                                     f"The value '{levels}' for the query parameter $levels is out of range "
                                     f"1-{profile.max_levels}.",
                                     "Reduce the value for the query parameter to a value that is within range.",
                                     [str(levels), "$levels", f"1-{profile.max_levels}"]))
    if parent_of(path) in profile.unexpandable_members_of:
        raise Refused(messages.error(400, "QueryNotSupportedOnResource",
                                     "Querying is not supported on the requested resource.",
                                     "Remove the query parameters and resubmit the request if the operation "
                                     "failed."))
    plan.expand = (form, levels)


def _select(plan, value):
    if not plan.profile.select:
        return _refuse(plan.profile, "$select")
    paths = [item.strip().split("/") for item in value.split(",")]
    if not all(all(SELECTED_NAME.fullmatch(name) for name in path) for path in paths):
        return _bad_value(plan.profile, "$select", value)
    plan.select = paths


def _filter(plan, value):
    if not plan.profile.filter:
        return _refuse(plan.profile, "$filter")
    try:
        expression, logic = query_filter.parse(value)
    except query_filter.FilterError:
        return _bad_value(plan.profile, "$filter", value)
    if logic and not plan.profile.filter_logic:
        return _refuse(plan.profile, "$filter")
    plan.filter = expression


def _count(name, value):
    if not value.isdigit():
        raise Refused(_invalid(name, value))
    return int(value)


def plan(profile_name: str, path: str, query: str):
    """What the query asks of a GET, as the profile serves it; raises Refused with the answer otherwise."""
    profile = PROFILES[profile_name]
    options = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
    shaped = Plan(profile, query)
    if "$skip" in options:
        shaped.skip = _count("$skip", options["$skip"])
    if "$top" in options:
        shaped.top = _count("$top", options["$top"])
    if profile.name == "none":
        return shaped
    unknown = [name for name in options if name.startswith("$") and name not in ODATA_OPTIONS]
    if unknown:
        raise Refused(messages.error(501, "QueryParameterUnsupported", f"Query parameter '{unknown[0]}' is not "
                                     "supported.", "Correct or remove the query parameter and resubmit the request.",
                                     [unknown[0]]))
    readers = {"$expand": lambda v: _expand(shaped, path, v), "$select": lambda v: _select(shaped, v),
               "$filter": lambda v: _filter(shaped, v)}
    for name, value in options.items():
        if name in readers:
            readers[name](value)
        elif name.startswith("$") and name not in ("$skip", "$top"):
            _refuse(profile, name)
    if "only" in options and profile.only:
        if options["only"]:
            raise Refused(_invalid("only", options["only"]))
        others = [name for name in options if name.startswith("$")]
        if others and profile.refusal != "ignore":
            raise Refused(messages.error(400, "QueryCombinationInvalid",
                                         "Two or more query parameters in the request cannot be used together.",
                                         "Remove one or more of the query parameters and resubmit the request if "
                                         "the operation failed."))
        shaped.only = not others
    return shaped


def shape(store, path: str, body: dict, shaped: Plan, page_size):
    """The collection's members the query keeps (filtered, then one page of them)."""
    if not is_collection(body):
        return body
    if shaped.filter is not None:
        body = dict(body)
        body["Members"] = [m for m in body["Members"]
                           if query_filter.matches(shaped.filter, store.view(_link(m)) or {})]
        body["Members@odata.count"] = len(body["Members"])
    return paging.page(body, path, shaped.query, page_size, shaped.skip, shaped.top)


def _link(reference) -> str:
    return normalize(reference.get("@odata.id", "")) if isinstance(reference, dict) else ""


def _is_reference(value) -> bool:
    return isinstance(value, dict) and set(value) == {"@odata.id"} and isinstance(value["@odata.id"], str)


class _MemberFailed(Exception):
    def __init__(self, status, body):
        super().__init__(status)
        self.status, self.body = status, body


def _expanded(value, form, levels, read, shaped, chain, in_links=False):
    """The value with its references of the form expanded `levels` deep."""
    if isinstance(value, list):
        return [_expanded(v, form, levels, read, shaped, chain, in_links) for v in value]
    if not isinstance(value, dict):
        return value
    if _is_reference(value):
        wanted = form == "*" or (form == "~") == in_links
        target = normalize(value["@odata.id"])
        if not wanted or target in chain:
            return value
        status, body = read(target)
        if status >= 400 or not isinstance(body, dict):
            if shaped.profile.failed_member == "whole":
                raise _MemberFailed(status, body)
            if shaped.profile.failed_member == "link":
                return value
            shown = {"@odata.id": value["@odata.id"]}
            shown.update(body if isinstance(body, dict) else {})
            return shown
        if levels > 1:
            return _expanded(body, form, levels - 1, read, shaped, chain + (target,))
        return body
    return {key: _expanded(member, form, levels, read, shaped, chain, in_links or key == "Links")
            for key, member in value.items()}


def _selected(body: dict, paths: list, collection: bool) -> dict:
    shown = {key: body[key] for key in ALWAYS_SELECTED if key in body}
    if collection:
        shown.update({key: body[key] for key in COLLECTION_KEYS if key in body})
        shown["Members"] = [_selected(m, paths, False) if isinstance(m, dict) and not _is_reference(m) else m
                            for m in body.get("Members", [])]
    for path in paths:
        name, rest = path[0], path[1:]
        if name not in body or (collection and name in COLLECTION_KEYS):
            continue
        value = body[name]
        if rest and isinstance(value, dict):
            inner = _selected(value, [rest], False)
            shown[name] = {**shown.get(name, {}), **inner} if isinstance(shown.get(name), dict) else inner
        elif rest and isinstance(value, list):
            shown[name] = [_selected(v, [rest], False) if isinstance(v, dict) else v for v in value]
        elif not rest:
            shown[name] = value
    return shown


def finish(shaped: Plan, path: str, body: dict, read):
    """(status, body) of the answer once `only`, $expand and $select are applied."""
    collection = is_collection(body)
    if shaped.only and collection and len(body["Members"]) == 1:
        return read(_link(body["Members"][0]))
    if shaped.expands_members:
        form, levels = shaped.expand or (".", 1)
        try:
            if collection:
                body = dict(body)
                body["Members"] = _expanded(body["Members"], form, levels, read, shaped, (path,))
            else:
                body = _expanded(body, form, levels, read, shaped, (path,))
        except _MemberFailed as failure:
            return failure.status, failure.body
    if shaped.select is not None:
        body = _selected(body, shaped.select, collection)
    return 200, body
