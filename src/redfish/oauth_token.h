// SPDX-License-Identifier: Apache-2.0
// The OAuth client-credentials grant at a BMC's token endpoint, sent as every
// request is: to the BMC's origin only, under its certificate pin, at most
// once, with the library's user agent.
#pragma once

#include "zezodovo.h"

namespace quarn::redfish_oauth {

// One POST to "<serverUrl>/oauth/token" of the BMC in VendorSpec,
// authenticated as the client; the access token into a 2048-byte buffer.
// 35: not answered or a body under 300 bytes; 36: not 200; 37: not JSON, or
// no "access_token" text in it.
QuarnStatus requestToken(const char *clientId, const char *clientSecret, char *token);

}  // namespace quarn::redfish_oauth
