// SPDX-License-Identifier: Apache-2.0
// A BMC may answer a PATCH with 2xx and still leave a property unwritten: its
// messages, at the top (@Message.ExtendedInfo) or beside the property
// (<Property>@Message.ExtendedInfo), then say so. Only a refusal of a property
// the PATCH set counts; a message about another one, or one that only
// informs, leaves the answer a success.
#pragma once

#include <jansson.h>

#include <string>

namespace redfish {

// The BMC's text of the first refusal of a property that sentBody sets; ""
// when the answer refuses none.
std::string patchRefusal(json_t *sentBody, json_t *answer);

}  // namespace redfish
