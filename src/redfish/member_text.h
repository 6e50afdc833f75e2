// Reading one text member out of a payload, the way every operation here does:
// the sub-payload of that name, its first element when it is an array,
// otherwise its member of that name, taken only when it is a JSON string.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "redfish/client/client.h"

namespace quarn::redfish_text {

// The text at relativePath below payload ("Id", "BootProgress/LastState");
// memberName is the last component. nullopt when absent or not a string.
std::optional<std::string> member(redfishPayload *payload, const char *relativePath, const char *memberName);

// Copies that text into a caller buffer of `size` bytes (cut to size - 1, terminated).
// Returns false, and leaves the buffer untouched, when there is no such text.
bool copyMember(redfishPayload *payload, const char *relativePath, const char *memberName, char *buffer,
                size_t size);

// Task-id extraction: zeroes the whole buffer first, then copies the member
// (at most size - 1 bytes). Returns false when the buffer stays empty.
bool extractId(redfishPayload *payload, const char *memberName, char *buffer, size_t size);

}  // namespace quarn::redfish_text
