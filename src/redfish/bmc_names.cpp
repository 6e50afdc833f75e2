// SPDX-License-Identifier: Apache-2.0
// The BMC's vendor name and the name of its OEM object.
#include <cstdio>

#include "core/log.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "redfish/client/client.h"
#include "redfish/member_text.h"
#include "redfish/reads.h"
#include "zezodovo.h"

using quarn::PayloadPtr;
using quarn::ServicePtr;

namespace {
constexpr size_t kPathBufferSize = 256;
constexpr quarn::ReadRow kRootRead{nullptr, nullptr, quarn::status::kFailed, nullptr, quarn::status::kFailed};
// Who the BMC is must come from the BMC as it is now, not from a root kept
// from before a firmware update.
constexpr quarn::ReadRow kFreshRead{nullptr, nullptr, quarn::status::kFailed, nullptr, quarn::status::kFailed, false,
                                    quarn::ReadKind::FreshRoot};
}  // namespace

QuarnStatus Quarnlib_RedfishBmcVendorNameGet(char *vendorName)
{
    const quarn::Fetched root = quarn::fetch(__func__, kRootRead, "/Vendor");
    if (!root) {
        return root.status;
    }
    quarn::redfish_text::copyMember(root.payload.get(), {"Vendor"}, vendorName, QUARN_NAME_SIZE);
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_RedfishBmcOemNameGet(char *oemName)
{
    const quarn::Fetched system = quarn::fetch(__func__, kFreshRead, "/Systems[0]");
    if (!system) {
        return system.status;
    }
    json_t *oem = json_is_object(system.payload->json) ? json_object_get(system.payload->json, "Oem") : nullptr;
    if (json_is_object(oem) && json_object_size(oem) > 0) {
        quarn::copyBounded(oemName, QUARN_NAME_SIZE, json_object_iter_key(json_object_iter(oem)));
    }
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_GetRFOemInvPath(char *path)
{
    char oemName[QUARN_NAME_SIZE] = {};
    const QuarnStatus status = Quarnlib_RedfishBmcOemNameGet(oemName);
    if (status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to get Redfish Oem object!");
        return status;
    }
    if (path != nullptr) {
        std::snprintf(path, kPathBufferSize, "Oem/%s", oemName);
    }
    return quarn::status::kSuccess;
}
