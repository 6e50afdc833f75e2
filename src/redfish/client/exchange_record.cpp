// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/exchange_record.h"

#include <utility>

namespace redfish {
namespace {
// Thread-local storage: each thread sees and counts only its own exchanges.
thread_local ExchangeRecord threadRecord;
thread_local uint64_t threadExchanges = 0;
}  // namespace

const ExchangeRecord &lastExchange() { return threadRecord; }

void recordExchange(ExchangeRecord record)
{
    threadRecord = std::move(record);
    ++threadExchanges;
}

// Only the message of the current record changes. The exchange count stays the same, because no
// new exchange happened.
void recordRefusal(std::string message) { threadRecord.message = std::move(message); }

uint64_t exchangeCount() { return threadExchanges; }

}  // namespace redfish
