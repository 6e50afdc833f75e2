// SPDX-License-Identifier: Apache-2.0
// What an asynchronous read of the client layer gave its caller: the
// callback's arguments and the record the read left.
#pragma once

#include <cstdint>

#include "redfish/client/client.h"
#include "redfish/client/exchange_record.h"
#include "redfish/client/payload.h"

namespace testing_support {

struct ClientRead {
    bool success = false;
    uint16_t status = 0;
    redfish::PayloadPtr payload;
    redfish::ExchangeRecord record;

    static void callback(bool success, uint16_t status, redfishPayload *payload, void *context)
    {
        auto *read = static_cast<ClientRead *>(context);
        read->success = success;
        read->status = status;
        read->payload.reset(payload);
        read->record = redfish::lastExchange();
    }
};

}  // namespace testing_support
