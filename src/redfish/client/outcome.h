// SPDX-License-Identifier: Apache-2.0
// What one read or write gave: the payload, or what went wrong, in one value
// that every layer of the client returns and none keeps aside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "redfish/client/payload.h"

namespace redfish {

enum class ExchangeResult {
    None = 0,
    Answered = 1,
    ConnectFailed = 2,
    TlsFailed = 3,
    TimedOut = 4,
    RedirectRefused = 5,  // a redirect or a URI named another origin: nothing was sent there
    Failed = 6,
    NotResolved = 7,  // every request was answered, but a step of the path did not resolve
    AnswerLost = 8,   // a write was sent, then its connection ended before an answer: whether it acted is unknown
};

// How the last request behind an outcome ended.
struct ExchangeRecord {
    ExchangeResult result = ExchangeResult::None;
    unsigned httpStatus = 0;  // when answered; for NotResolved the last answered status
    std::string reason;       // why it failed below HTTP, or which path step did not resolve and why
    std::string message;      // the BMC's Redfish error message, if its answer had one (a 2xx too, when it refused)
    bool unreadableBody = false;  // answered 200 with a body that could not be read

    bool answered() const { return result == ExchangeResult::Answered || result == ExchangeResult::NotResolved; }
    // What the BMC said about a failure, for the end of a log line: "HTTP 409:
    // <its message>", why nothing was answered, or which step did not resolve;
    // "" for a success.
    std::string failureDetail() const;
};

struct Outcome {
    bool success = false;
    uint16_t status = 0;  // the HTTP status of the last answer; 0 when none came
    PayloadPtr payload;
    // Headers of the answer to the request itself (not of a follow-up GET).
    std::string authToken;  // X-Auth-Token
    std::string location;   // Location, as the BMC sent it
    size_t bodyBytes = 0;   // the size of the answer's body as it came
    ExchangeRecord exchange;
};

}  // namespace redfish
