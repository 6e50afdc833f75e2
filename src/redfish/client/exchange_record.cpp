#include "redfish/client/exchange_record.h"

#include <utility>

namespace redfish {
namespace {
thread_local ExchangeRecord threadRecord;
}

const ExchangeRecord &lastExchange() { return threadRecord; }

void recordExchange(ExchangeRecord record) { threadRecord = std::move(record); }

}  // namespace redfish
