# SPDX-License-Identifier: Apache-2.0
"""The OData service document (/redfish/v1/odata) and the metadata document
($metadata), both built from the loaded tree."""

from xml.sax.saxutils import quoteattr

from .tree import ROOT

SCHEMAS = "http://redfish.dmtf.org/schemas/v1/"


def service_document(store) -> dict:
    root = store.get(ROOT) or {}
    value = [{"name": "Service", "kind": "Singleton", "url": ROOT + "/"}]
    for name, link in root.items():
        if isinstance(link, dict) and isinstance(link.get("@odata.id"), str):
            value.append({"name": name, "kind": "Singleton", "url": link["@odata.id"]})
    return {"@odata.context": ROOT + "/$metadata", "value": value}


def _types(value, found: set):
    if isinstance(value, dict):
        kind = value.get("@odata.type")
        if isinstance(kind, str) and kind.startswith("#") and "." in kind:
            found.add(kind[1:].rsplit(".", 1)[0])
        for member in value.values():
            _types(member, found)
    elif isinstance(value, list):
        for member in value:
            _types(member, found)


def metadata_document(store) -> bytes:
    """A reference to the schema file of every namespace the tree's resources use,
    and the service's entity container."""
    namespaces = set()
    for body in store.resources.values():
        _types(body, namespaces)
    files = {}
    for namespace in namespaces:
        family = namespace.split(".", 1)[0]
        files.setdefault(family, {family}).add(namespace)
    root_type = (store.get(ROOT) or {}).get("@odata.type", "#ServiceRoot.v1_0_0.ServiceRoot")
    container = root_type[1:].rsplit(".", 1)[0] + ".ServiceContainer"
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<edmx:Edmx xmlns:edmx="http://docs.oasis-open.org/odata/ns/edmx" Version="4.0">']
    for family in sorted(files):
        lines.append(f'  <edmx:Reference Uri={quoteattr(SCHEMAS + family + "_v1.xml")}>')
        lines += [f'    <edmx:Include Namespace={quoteattr(n)}/>' for n in sorted(files[family])]
        lines.append('  </edmx:Reference>')
    lines += ['  <edmx:DataServices>',
              '    <Schema xmlns="http://docs.oasis-open.org/odata/ns/edm" Namespace="Service">',
              f'      <EntityContainer Name="Service" Extends={quoteattr(container)}/>',
              '    </Schema>',
              '  </edmx:DataServices>',
              '</edmx:Edmx>', '']
    return "\n".join(lines).encode("utf-8")
