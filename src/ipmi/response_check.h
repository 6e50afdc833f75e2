// SPDX-License-Identifier: Apache-2.0
// What an answer the driver delivered must be before its bytes are read.
#pragma once

#include <linux/ipmi.h>

#include "zezodovo.h"

namespace quarn::ipmi {

// The answer belongs to the request (message id, netfn + 1, cmd), carries at
// least its completion code, and that code is 0. Returns 0, 1 (completion
// code 0xC9 or 0xCC) or 27 to 31; non-zero completion codes are logged.
QuarnStatus checkAnswer(const ipmi_req &request, const ipmi_recv &response);

// The answer is the request's own and says the BMC cannot take it just now:
// node busy (0xC0), time-out (0xC3), or initialising or updating (0xD2).
// The same request may be sent again; no other code says so.
bool answersBusy(const ipmi_req &request, const ipmi_recv &response);

}  // namespace quarn::ipmi
