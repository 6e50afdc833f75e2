// SPDX-License-Identifier: Apache-2.0
#include "dpu/inventory_fields.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/text.h"
#include "redfish/members.h"

namespace quarn::dpu {
namespace {

// A null payload gives null without asking the client.
PayloadPtr lookUp(redfishPayload *payload, const char *path)
{
    if (payload == nullptr) {
        return nullptr;
    }
    return redfish_text::below(payload, path).payload;
}

// The client hands a leaf back wrapped under the last component's name.
const char *lastComponent(const char *path)
{
    // "Status/Health" gives "Health"; a path without '/' is returned whole.
    const char *slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// Unwraps what the client returns: an array yields its first element, an object yields the member
// named by the path's last component, and anything else is the value itself.
json_t *valueAt(const redfishPayload *found, const char *path)
{
    if (json_is_array(found->json)) {
        return json_array_get(found->json, 0);
    }
    if (json_is_object(found->json)) {
        return json_object_get(found->json, lastComponent(path));
    }
    return found->json;
}

}  // namespace

std::string textOf(redfishPayload *payload, const char *path)
{
    if (payload == nullptr) {
        return {};
    }
    // A missing value gives "", so comparisons such as == "DPU" are false.
    return redfish_text::member(payload, {path}).value_or("");
}

void readText(redfishPayload *payload, const char *path, char *field, size_t width)
{
    // A null payload leaves the field as it was, which the walk has zeroed before filling.
    if (payload != nullptr) {
        redfish_text::copyMember(payload, {path}, field, width);
    }
}

int readInteger(redfishPayload *payload, const char *path)
{
    PayloadPtr found = lookUp(payload, path);
    return found ? redfish_text::integerOf(found.get()) : 0;
}

void readSystemId(redfishPayload *system, char *field, size_t width)
{
    PayloadPtr found = lookUp(system, "Id");
    if (!found) {
        return;
    }
    json_t *value = valueAt(found.get(), "Id");
    // A numeric Id is written in decimal (3 gives "3"); a value that is neither an integer nor a
    // string leaves the field unchanged.
    if (json_is_integer(value)) {
        copyBounded(field, width, std::to_string(json_integer_value(value)));
    } else if (const char *text = json_string_value(value)) {
        copyBounded(field, width, text);
    }
}

void readPciId(redfishPayload *device, const char *name, char *field, size_t width)
{
    unsigned long long id = 0;
    PayloadPtr found = lookUp(device, name);
    if (found) {
        json_t *value = valueAt(found.get(), name);
        if (json_is_integer(value)) {
            // Cast to unsigned int, so only the low 32 bits of the integer are kept.
            id = static_cast<unsigned int>(json_integer_value(value));
        } else if (const char *text = json_string_value(value)) {
            // errno is cleared so an earlier error is not taken for this parse; the text counts
            // only if it is all consumed: "0x15B3" gives 0x15b3, "15B3 " stays 0.
            errno = 0;
            char *end = nullptr;
            const unsigned long long parsed = std::strtoull(text, &end, 16);
            if (errno == 0 && end != text && *end == '\0') {
                id = parsed;
            }
        }
    }
    char formatted[32];
    // %llx writes lowercase hex after "0x": 0x15B3 becomes "0x15b3", and a missing id becomes
    // "0x0".
    std::snprintf(formatted, sizeof formatted, "%s%llx", "0x", id);
    copyBounded(field, width, formatted);
}

void readSystemIdentity(redfishPayload *system, DpuInfo &record)
{
    // readSystemId rather than readText, because the Id may be an integer.
    readSystemId(system, record.id, sizeof record.id);
    readText(system, "Manufacturer", record.manufacturer);
    readText(system, "Model", record.model);
    readText(system, "SerialNumber", record.serialNumber);
    readText(system, "Status/Health", record.health);
}

}  // namespace quarn::dpu
