// SPDX-License-Identifier: Apache-2.0
// The BMC's limits on password length.
#include "core/log.h"
#include "core/status_codes.h"
#include "redfish/reads.h"
#include "zezodovo.h"

namespace {

// 0 when the account service does not state the limit.
uint32_t limitOf(redfishPayload *accountService, const char *name)
{
    quarn::PayloadPtr value(redfish::getPayloadForPathString(accountService, name));
    return value ? static_cast<uint32_t>(redfish::getPayloadIntValue(value.get())) : 0;
}

}  // namespace

QuarnStatus Quarnlib_RedfishGetPasswordLen(uint32_t *minLength, uint32_t *maxLength)
{
    quarn::ServicePtr service = quarn::openService();
    if (!service) {
        QUARN_LOG("Failed to initialize redfish service.");
        return quarn::status::kFailed;
    }
    quarn::PayloadPtr accountService = quarn::getPayload(service.get(), "/AccountService");
    if (!accountService) {
        return quarn::status::kFailed;
    }
    const uint32_t minimum = limitOf(accountService.get(), "MinPasswordLength");
    const uint32_t maximum = limitOf(accountService.get(), "MaxPasswordLength");
    if (minLength != nullptr) {
        *minLength = minimum;
    }
    if (maxLength != nullptr) {
        *maxLength = maximum;
    }
    return quarn::status::kSuccess;
}
