// SPDX-License-Identifier: Apache-2.0
// How the calling thread's last exchange ended, kept for diagnostics.
#pragma once

#include <cstdint>
#include <string>

namespace redfish {

enum class ExchangeResult {
    None = 0,
    Answered = 1,
    ConnectFailed = 2,
    TlsFailed = 3,
    TimedOut = 4,
    RedirectRefused = 5,
    Failed = 6,
    NotResolved = 7,  // every request was answered, but a step of the path did not resolve
    AnswerLost = 8,   // a write was sent, then its connection ended before an answer: whether it acted is unknown
};

struct ExchangeRecord {
    ExchangeResult result = ExchangeResult::None;
    unsigned httpStatus = 0;  // when answered; for NotResolved the last answered status
    std::string reason;       // why it failed below HTTP, or which path step did not resolve and why
    std::string message;      // the BMC's Redfish error message, if its answer had one (a 2xx too, when it refused)
};

// The calling thread's record; every exchange replaces it.
const ExchangeRecord &lastExchange();
void recordExchange(ExchangeRecord record);

// The BMC's message of an answer that is a failure although its status is
// not one (a 2xx that refused a PATCH), added to the last record.
void recordRefusal(std::string message);

// How many exchanges the calling thread has recorded: tells whether the
// record is newer than a given moment.
uint64_t exchangeCount();

}  // namespace redfish
