# SPDX-License-Identifier: Apache-2.0
"""How each BMC answers the query options $expand, $select, $filter and only:
one row of data per profile (README.md names the public source of each row).

A query option a profile does not offer is refused with `refusal`: 501 as the
Redfish protocol asks, 400 where the vendor answers so, or "ignore" (the option
is dropped and the plain answer sent). A `$` parameter that is no query option
at all answers 501 everywhere but on `none`.
"""

from dataclasses import dataclass

EXPAND_FORMS = frozenset({".", "*", "~"})


@dataclass(frozen=True)
class QueryProfile:
    name: str
    # $expand forms served; a form outside them is refused.
    expand: frozenset = frozenset()
    max_levels: int = 0
    # Every $levels is read as 1 and "*" expands what "." does (Links are never expanded).
    levels_as_one: bool = False
    select: bool = False
    filter: bool = False
    # and, or, not and parentheses in $filter; without them only one comparison is understood.
    filter_logic: bool = True
    # Members of a filtered collection come expanded, as a "$expand=." would show them.
    filter_expands: bool = False
    only: bool = False
    refusal: object = 501
    # How a member whose read fails shows in an expanded answer: "inline" (its error
    # object beside its @odata.id), "link" (left unexpanded) or "whole" (the whole
    # answer fails with the member's status and error).
    failed_member: str = "inline"
    # Paths ending below these collections refuse $expand (the vendor does not expand them).
    unexpandable_members_of: tuple = ()
    # Published in the service root beside ExpandQuery, FilterQuery, SelectQuery, OnlyMemberQuery.
    extra_features: tuple = ()
    # Root features as the vendor publishes them where they differ from what is served.
    published_expand: tuple = ()

    @property
    def offers_anything(self) -> bool:
        return bool(self.expand or self.select or self.filter or self.only)

    def features(self):
        """ProtocolFeaturesSupported for the service root; None for a profile that serves no option."""
        if self.name == "none":
            return None
        expand = {"ExpandAll": "*" in self.expand, "Levels": bool(self.expand), "Links": "~" in self.expand,
                  "NoLinks": "." in self.expand}
        if self.expand:
            expand["MaxLevels"] = self.max_levels
        expand.update(dict(self.published_expand))
        shown = {"ExpandQuery": expand, "FilterQuery": self.filter, "SelectQuery": self.select,
                 "OnlyMemberQuery": self.only}
        shown.update(dict(self.extra_features))
        return shown


PROFILES = {profile.name: profile for profile in (
    QueryProfile("contoso", expand=EXPAND_FORMS, max_levels=6, select=True, filter=True, only=True,
                 extra_features=(("ExcerptQuery", False),)),
    QueryProfile("dell", expand=EXPAND_FORMS, max_levels=1, select=True, filter=True, refusal=400,
                 failed_member="whole", unexpandable_members_of=("/redfish/v1/Systems",)),
    QueryProfile("hpe", expand=frozenset({".", "*"}), max_levels=1, levels_as_one=True, select=True, filter=True,
                 filter_logic=False, filter_expands=True, only=True, refusal="ignore", failed_member="link",
                 published_expand=(("ExpandAll", False),)),
    QueryProfile("lenovo", expand=EXPAND_FORMS, max_levels=2, select=True, filter=True, only=True),
    QueryProfile("fujitsu", expand=EXPAND_FORMS, max_levels=1),
    QueryProfile("opensource", select=True, only=True, refusal=400,
                 extra_features=(("ExcerptQuery", False),
                                 ("DeepOperations", {"DeepPATCH": False, "DeepPOST": False}))),
    QueryProfile("opensource-full", expand=EXPAND_FORMS, max_levels=6, select=True, filter=True, only=True,
                 refusal=400, extra_features=(("ExcerptQuery", False),
                                              ("DeepOperations", {"DeepPATCH": False, "DeepPOST": False}))),
    QueryProfile("none", refusal="ignore"),
)}

# The profile of each bundled tree, by the vendor its root names.
BY_VENDOR = {"generic": "contoso", "dell": "dell", "hpe": "hpe", "lenovo": "lenovo", "fujitsu": "fujitsu"}
