// SPDX-License-Identifier: Apache-2.0
// The calling thread's curl handle. Each thread keeps one easy handle, and with
// it its own connections, so no connection is ever in a cache that two running
// threads use. Only DNS answers and TLS sessions are shared process-wide.
#pragma once

#include <curl/curl.h>

namespace redfish {

class EasyHandle {
public:
    // The thread's handle, reset for a new request; a private one when the
    // thread's handle is already in use further up the stack.
    EasyHandle();
    ~EasyHandle();
    EasyHandle(const EasyHandle &) = delete;
    EasyHandle &operator=(const EasyHandle &) = delete;

    CURL *get() const { return handle_; }

private:
    CURL *handle_ = nullptr;
    bool owned_ = false;
};

}  // namespace redfish
