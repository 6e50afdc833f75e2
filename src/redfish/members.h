// SPDX-License-Identifier: Apache-2.0
// Member paths and texts. Paths that name a collection member by an id that
// came from outside (a caller or a BMC answer) are built as steps: the id is
// one value, never read as a path, whatever characters it holds.
// Reading one text member out of a payload, the way every operation here does:
// the sub-payload of that name, its first element when it is an array,
// otherwise its member of that name, taken only when it is a JSON string.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "redfish/client/client.h"
#include "redfish/client/path.h"
#include "redfish/client/payload.h"

namespace quarn::redfish_text {

// A text property, named once by its path below a payload ("Id",
// "BootProgress/LastState"); its member is the path's last component.
struct TextProperty {
    std::string_view path;
    constexpr std::string_view name() const
    {
        const size_t slash = path.rfind('/');
        return slash == std::string_view::npos ? path : path.substr(slash + 1);
    }
};

// Properties read in more than one place.
inline constexpr TextProperty kId{"Id"};
inline constexpr TextProperty kTaskStatus{"TaskStatus"};
inline constexpr TextProperty kTaskState{"TaskState"};

// The property's text; nullopt when absent or not a string.
std::optional<std::string> member(redfishPayload *payload, TextProperty property);

// Copies that text into a caller buffer of `size` bytes (cut to size - 1, terminated).
// Returns false, and leaves the buffer untouched, when there is no such text.
bool copyMember(redfishPayload *payload, TextProperty property, char *buffer, size_t size);

// Steps below a payload for the subsystems above, which make no client call
// of their own: a payload only on success, else what went wrong.
redfish::Outcome below(redfishPayload *payload, const char *relativePath);
redfish::Outcome memberAt(redfishPayload *collection, size_t index);
size_t memberCount(redfishPayload *collection);
int integerOf(redfishPayload *value);
// The URI a member entry or link names ({"@odata.id": ...}); nullptr when none.
const char *linkOf(json_t *entry);

// Task-id extraction: zeroes the whole buffer first, then copies the "Id"
// member (at most size - 1 bytes). Returns false when the buffer stays empty.
bool extractId(redfishPayload *payload, char *buffer, size_t size);

}  // namespace quarn::redfish_text

namespace quarn::redfish_path {

using redfish::PathBuilder;

// A null id is the empty one.
inline std::string_view idOf(const char *id) { return id != nullptr ? id : ""; }

inline PathBuilder task(const char *id) { return PathBuilder{"Tasks", "Tasks"}.member(idOf(id)); }
inline PathBuilder job(const char *id) { return PathBuilder{"JobService", "Jobs"}.member(idOf(id)); }
inline PathBuilder system(const char *id) { return PathBuilder{"Systems"}.member(idOf(id)); }
inline PathBuilder account(const char *id) { return PathBuilder{"AccountService", "Accounts"}.member(idOf(id)); }
inline PathBuilder hostInterfaces(const char *managerId)
{
    return PathBuilder{"Managers"}.member(idOf(managerId)).property("HostInterfaces");
}

}  // namespace quarn::redfish_path
