// SPDX-License-Identifier: Apache-2.0
// What the BMC said about a failed request, for the end of a failure log line:
// "HTTP 409: <the BMC's message>", why the request was not answered, or which
// step of a path did not resolve and why.
#pragma once

#include <cstdint>
#include <string>

#include "core/log.h"

namespace quarn::redfish_exchange {

// The calling thread's last exchange if it failed (a 2xx whose message refused
// a PATCH included); "" when it succeeded or none was made.
std::string lastFailureDetail();

// For a completion callback, which cannot tell when its request started: the
// last exchange's detail when it ended with the status the callback was given.
std::string detailOfStatus(unsigned httpStatus);

// Notes the moment it is made: a failure logged through it carries the detail
// only of exchanges the operation itself made.
class ExchangeWatch {
public:
    ExchangeWatch();
    std::string detail() const;

private:
    uint64_t start_;
};

}  // namespace quarn::redfish_exchange

// A completion callback's failure line for a request that ended with `httpStatus`.
#define QUARN_LOG_COMPLETION(httpStatus, ...)                                                              \
    ::quarn::log::writeWithDetail(__func__, __LINE__, ::quarn::redfish_exchange::detailOfStatus(httpStatus), \
                                  __VA_ARGS__)
// A failure line of an operation that made its exchanges since `watch`.
#define QUARN_LOG_WATCHED(watch, ...) \
    ::quarn::log::writeWithDetail(__func__, __LINE__, (watch).detail(), __VA_ARGS__)
