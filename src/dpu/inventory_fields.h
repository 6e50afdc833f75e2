// SPDX-License-Identifier: Apache-2.0
// Reading a DPU's properties into the fixed-size fields of its DpuInfo record.
#pragma once

#include <cstddef>
#include <string>

#include "redfish/members.h"
#include "redfish/service_init.h"
#include "zezodovo.h"

namespace quarn::dpu {

// The text at path below payload into a field of `width` bytes: an array gives
// its first element, otherwise the member the path's last component names. A
// missing or non-string value leaves the field as it is. payload may be null.
void readText(redfishPayload *payload, const char *path, char *field, size_t width);

template <size_t N>
void readText(redfishPayload *payload, const char *path, char (&field)[N])
{
    readText(payload, path, field, N);
}

// The same text as a string; empty when there is none.
std::string textOf(redfishPayload *payload, const char *path);

// The integer at path below payload; 0 when missing or not an integer.
int readInteger(redfishPayload *payload, const char *path);

// The system's "Id". BMCs that give it as a number name the DPU by its
// decimal text, which the path filter matches against the number.
void readSystemId(redfishPayload *system, char *field, size_t width);

// A PCI id as "0x%x": the integer, or a hexadecimal text such as "0x15B3";
// "0x0" when missing.
void readPciId(redfishPayload *device, const char *name, char *field, size_t width);

// The fields both enumerations take from the system itself: id,
// manufacturer, model, serial number and health.
void readSystemIdentity(redfishPayload *system, DpuInfo &record);

}  // namespace quarn::dpu
