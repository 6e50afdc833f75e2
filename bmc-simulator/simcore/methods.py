# SPDX-License-Identifier: Apache-2.0
"""What a client may create and remove on a BMC.

Clients create and remove only what is theirs: sessions, accounts, roles, event
subscriptions and the like. The BMC's own parts (the service root, its managers,
systems, chassis, host interfaces, firmware inventory) are read and changed but
never created or deleted over Redfish; such a POST or DELETE answers 405.
"""

from .tree import is_collection

# Collections, by the type their "@odata.type" names, whose members clients create with a POST and may delete.
CLIENT_MADE = frozenset({
    "SessionCollection", "ManagerAccountCollection", "RoleCollection", "EventDestinationCollection",
    "CertificateCollection", "ExternalAccountProviderCollection", "MetricReportDefinitionCollection",
    "TriggersCollection", "VolumeCollection", "VLanNetworkInterfaceCollection",
})


def _family(body) -> str:
    """The family "@odata.type" names: "ManagerAccountCollection" for
    "#ManagerAccountCollection.ManagerAccountCollection"; "" when untyped."""
    kind = body.get("@odata.type") if isinstance(body, dict) else None
    return kind[1:].split(".", 1)[0] if isinstance(kind, str) and kind.startswith("#") else ""


def client_made(state, collection: str) -> bool:
    """Whether clients create (and delete) the members of the collection at that path."""
    if collection in (state.sessions.collection(), state.accounts.collection()):
        return True  # also where a tree leaves the collection untyped
    body = state.store.get(collection)
    return is_collection(body) and _family(body) in CLIENT_MADE
