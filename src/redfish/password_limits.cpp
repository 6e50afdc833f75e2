// SPDX-License-Identifier: Apache-2.0
// The BMC's limits on password length.
#include "core/log.h"
#include "core/status_codes.h"
#include "redfish/reads.h"
#include "zezodovo.h"

namespace {

// There is no "reading" line and no read-failed line, and both failures map to kFailed, so only a
// service that will not open is logged.
constexpr quarn::ReadRow kAccountServiceRead{nullptr, "Failed to initialize redfish service.", quarn::status::kFailed,
                                             nullptr, quarn::status::kFailed};

// 0 when the account service does not state the limit.
uint32_t limitOf(redfishPayload *accountService, const char *name)
{
    // The limit is read as a path below the account service payload. When the property is absent,
    // no payload comes back and the limit is 0.
    quarn::PayloadPtr value(redfish::getPayloadForPathString(accountService, name));
    return value ? static_cast<uint32_t>(redfish::getPayloadIntValue(value.get())) : 0;
}

}  // namespace

QuarnStatus Quarnlib_RedfishGetPasswordLen(uint32_t *minLength, uint32_t *maxLength)
{
    const quarn::Fetched accountService = quarn::fetch(__func__, kAccountServiceRead, "/AccountService");
    if (!accountService) {
        return accountService.status;
    }
    // Both limits are read before either output is written. Either output pointer may be null, and
    // that limit is then dropped.
    const uint32_t minimum = limitOf(accountService.payload.get(), "MinPasswordLength");
    const uint32_t maximum = limitOf(accountService.payload.get(), "MaxPasswordLength");
    if (minLength != nullptr) {
        *minLength = minimum;
    }
    if (maxLength != nullptr) {
        *maxLength = maximum;
    }
    return quarn::status::kSuccess;
}
