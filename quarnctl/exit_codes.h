// SPDX-License-Identifier: Apache-2.0
// quarnctl's exit codes and how a failure turns into one.
#pragma once

#include <string>

#include "zezodovo.h"

namespace quarnctl {

enum ExitCode : int {
    kExitOk = 0,
    kExitFailure = 1,       // anything not named below
    kExitUsage = 2,         // bad options or arguments; nothing was sent
    kExitAuthRefused = 3,   // the BMC refused the credentials (HTTP 401 or 403)
    kExitUnreachable = 4,   // connection refused, no route, name not resolved
    kExitTlsFailure = 5,    // TLS handshake or certificate check failed
    kExitTimedOut = 6,      // no answer in time, or --timeout ran out
    kExitNotFound = 7,      // HTTP 404, a path step that does not resolve, or the named object is not there
    kExitBmcError = 8,      // any other HTTP error the BMC answered with
    kExitInvalidJson = 9,   // a JSON argument does not parse; nothing was sent
};

// How the last Redfish exchange of this thread ended, as far as known.
struct Exchange {
    QuarnExchangeResult kind = QUARN_EXCHANGE_NONE;
    unsigned httpStatus = 0;
    std::string reason;   // the transport's words for a failure, or the path step that did not resolve
    std::string message;  // the BMC's Redfish error message
};

struct Verdict {
    int exitCode;
    std::string message;  // without the "quarnctl: " prefix; empty on success
};

// The one place that decides what a failure is called and how quarnctl exits.
Verdict classify(QuarnStatus status, const Exchange &exchange);

// The calling thread's last Redfish exchange, as the library reports it.
Exchange lastExchange();

}  // namespace quarnctl
