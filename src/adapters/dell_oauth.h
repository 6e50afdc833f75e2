// SPDX-License-Identifier: Apache-2.0
// Dell DPU: the OAuth client-credentials exchange with the BMC's token endpoint,
// the library's only HTTP request outside the Redfish client.
#pragma once

#include <curl/curl.h>

#include <cstddef>

#include "zezodovo.h"

// The answer body as it arrives: NUL-terminated after every append.
struct OAuthAnswer {
    char *bytes = nullptr;
    size_t length = 0;
};

// libcurl write callback: appends to the OAuthAnswer; 0 (ends the transfer) when it cannot grow.
size_t Quarnlib_CurlCB(void *data, size_t itemSize, size_t itemCount, void *answer);

// One POST to "<serverUrl>/oauth/token" on the handle; the access token into a
// 2048-byte buffer. 35: no transfer or a body under 300 bytes; 36: not 200;
// 37: not JSON, or no "access_token" text in it.
QuarnStatus Quarnlib_OAuthDellTokenReq(CURL *handle, const char *clientId, const char *clientSecret, char *token);
