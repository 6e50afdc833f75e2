// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/curl/curl_global.h"

#include <curl/curl.h>

#include <mutex>

namespace quarn {

bool initCurlOnce()
{
    static std::once_flag once;
    static bool initialised = false;
    // Runs once across all threads, even when several call at the same moment; a failed init is
    // remembered and never retried.
    std::call_once(once, [] { initialised = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK; });
    return initialised;
}

}  // namespace quarn
