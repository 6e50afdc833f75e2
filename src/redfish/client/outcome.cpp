// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/outcome.h"

namespace redfish {

std::string ExchangeRecord::failureDetail() const
{
    switch (result) {
    case ExchangeResult::None:
        return {};
    case ExchangeResult::Answered: {
        // A 2xx is a failure only when the BMC's message refused the request
        // or its body could not be read.
        if (httpStatus >= 200 && httpStatus <= 299 && message.empty() && !unreadableBody) {
            return {};
        }
        std::string detail = "HTTP " + std::to_string(httpStatus);
        if (!message.empty()) {
            detail += ": " + message;
        } else if (unreadableBody) {
            detail += ": " + reason;
        }
        return detail;
    }
    case ExchangeResult::NotResolved:
        return reason;
    default:
        return reason.empty() ? "not answered" : "not answered: " + reason;
    }
}

}  // namespace redfish
