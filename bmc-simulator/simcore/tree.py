# SPDX-License-Identifier: Apache-2.0
"""In-memory Redfish resource tree loaded from a DMTF mockup folder.

Layout: the folder path below the tree's root is the URI below /redfish/v1 and
the body is that folder's index.json; the root's own index.json is the service
root. The folder is read once at start and never written.

Keys that start with "@sim." are the simulator's own markers (passwords of
accounts, session tokens, "@sim.IfMatchRequired"); they live in the store and
never leave it.
"""

import copy
import json
import os
import urllib.parse

ROOT = "/redfish/v1"
PRIVATE_PREFIX = "@sim."


class TreeError(Exception):
    pass


def normalize(path: str) -> str:
    """URI path as the store keys it: unquoted, without a trailing slash."""
    path = urllib.parse.unquote(path.split("?", 1)[0])
    while len(path) > 1 and path.endswith("/"):
        path = path[:-1]
    return path


def parent_of(path: str) -> str:
    return path.rsplit("/", 1)[0] if "/" in path[1:] else ""


def strip_private(value):
    if isinstance(value, dict):
        return {k: strip_private(v) for k, v in value.items() if not k.startswith(PRIVATE_PREFIX)}
    if isinstance(value, list):
        return [strip_private(v) for v in value]
    return value


def is_collection(body) -> bool:
    return isinstance(body, dict) and isinstance(body.get("Members"), list)


def _read_bytes(file: str) -> bytes:
    try:
        with open(file, "rb") as handle:
            return handle.read()
    except OSError as exc:
        raise TreeError(f"{file}: {exc}") from exc


def load_folder(folder: str):
    """Reads a mockup folder: (resources by URI, raw documents by URI)."""
    if not os.path.isfile(os.path.join(folder, "index.json")):
        raise TreeError(f"{folder}: no index.json (not a Redfish mockup folder)")
    resources, raw = {}, {}
    for current, dirs, files in os.walk(folder):
        dirs.sort()
        rel = os.path.relpath(current, folder)
        uri = ROOT if rel == "." else ROOT + "/" + rel.replace(os.sep, "/")
        if "index.json" in files:
            file = os.path.join(current, "index.json")
            try:
                with open(file, encoding="utf-8") as handle:
                    body = json.load(handle)
            except (OSError, ValueError) as exc:
                raise TreeError(f"{file}: {exc}") from exc
            if not isinstance(body, dict):
                raise TreeError(f"{file}: not a JSON object")
            body.pop("@Redfish.Copyright", None)
            body.setdefault("@odata.id", uri)
            resources[uri] = body
        elif "index.xml" in files:
            raw[uri] = (_read_bytes(os.path.join(current, "index.xml")), "application/xml")
        if uri != ROOT:
            # Documents beside the resources, e.g. registry files "Base.1.5.0.json".
            for name in sorted(files):
                if name.endswith(".json") and name != "index.json":
                    raw[f"{uri}/{name}"] = (_read_bytes(os.path.join(current, name)), "application/json")
    return resources, raw


class TreeStore:
    """The resources by normalized URI. Callers hold the state lock."""

    def __init__(self, resources: dict, raw: dict = None):
        self._pristine = resources
        self._raw = raw or {}
        self.resources = {}
        self.restore()

    def restore(self):
        self.resources = copy.deepcopy(self._pristine)

    def exists(self, path: str) -> bool:
        return path in self.resources

    def get(self, path: str):
        """The stored body itself (private keys included); None when absent."""
        return self.resources.get(path)

    def view(self, path: str):
        """What a client sees: a copy without the simulator's private keys."""
        body = self.resources.get(path)
        return None if body is None else strip_private(body)

    def raw(self, path: str):
        return self._raw.get(path)

    def put(self, path: str, body: dict, link_in_parent: bool = True):
        body = copy.deepcopy(body)
        body.setdefault("@odata.id", path)
        self.resources[path] = body
        if link_in_parent:
            parent = self.resources.get(parent_of(path))
            if is_collection(parent) and path not in self.member_paths(parent_of(path)):
                parent["Members"].append({"@odata.id": path})
                self._recount(parent)
        return body

    def delete(self, path: str) -> bool:
        """Removes the resource, everything below it and its collection entry."""
        if path not in self.resources:
            return False
        prefix = path + "/"
        for key in [k for k in self.resources if k == path or k.startswith(prefix)]:
            del self.resources[key]
        parent = self.resources.get(parent_of(path))
        if is_collection(parent):
            parent["Members"] = [m for m in parent["Members"]
                                 if not (isinstance(m, dict) and normalize(m.get("@odata.id", "")) == path)]
            self._recount(parent)
        return True

    def member_paths(self, collection: str) -> list:
        body = self.resources.get(collection)
        if not is_collection(body):
            return []
        return [normalize(m["@odata.id"]) for m in body["Members"]
                if isinstance(m, dict) and isinstance(m.get("@odata.id"), str)]

    def members(self, collection: str):
        """(path, stored body) of every member that exists."""
        for path in self.member_paths(collection):
            body = self.resources.get(path)
            if body is not None:
                yield path, body

    def next_free_id(self, collection: str) -> str:
        used = [int(p.rsplit("/", 1)[1]) for p in self.member_paths(collection)
                if p.rsplit("/", 1)[1].isdigit()]
        return str(max(used, default=0) + 1)

    def link_target(self, path: str, member: str):
        """URI of the link `member` of the resource at `path`, or None."""
        body = self.resources.get(path) or {}
        link = body.get(member)
        if isinstance(link, dict) and isinstance(link.get("@odata.id"), str):
            return normalize(link["@odata.id"])
        return None

    @staticmethod
    def _recount(collection: dict):
        collection["Members@odata.count"] = len(collection["Members"])
