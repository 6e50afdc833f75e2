// SPDX-License-Identifier: Apache-2.0
// What the caller learns of the last exchange (Quarnlib_LastExchangeGet) and
// how a failure log line ends with what the BMC said.
#pragma once

#include <cstdint>

#include "core/log.h"
#include "redfish/client/outcome.h"

namespace quarn::redfish_exchange {

// Notes, for Quarnlib_LastExchangeGet, how the calling thread's last exchange
// ended; called where an operation gets the outcome back. Nothing inside the
// library reads it: failures travel in the values operations return.
void note(const redfish::ExchangeRecord &record);

// The status the exported completion callbacks are handed, as they always
// were: the HTTP status, 65535 when nothing was answered, 65534 for a 200
// whose body could not be read.
uint16_t callbackStatus(const redfish::Outcome &outcome);

}  // namespace quarn::redfish_exchange

// A failure line that ends with what the BMC said (ExchangeRecord::failureDetail()).
#define QUARN_LOG_DETAIL(detail, ...) ::quarn::log::writeWithDetail(__func__, __LINE__, (detail), __VA_ARGS__)
