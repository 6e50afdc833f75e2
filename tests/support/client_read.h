// SPDX-License-Identifier: Apache-2.0
// What a read of the client layer gave its caller, kept whole.
#pragma once

#include <cstdint>

#include "redfish/client/client.h"
#include "redfish/client/outcome.h"
#include "redfish/client/payload.h"

namespace testing_support {

struct ClientRead {
    bool success = false;
    uint16_t status = 0;  // 0 when nothing was answered
    redfish::PayloadPtr payload;
    redfish::ExchangeRecord record;

    void take(redfish::Outcome outcome)
    {
        success = outcome.success;
        status = outcome.status;
        payload = std::move(outcome.payload);
        record = std::move(outcome.exchange);
    }
};

}  // namespace testing_support
