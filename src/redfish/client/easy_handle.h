// SPDX-License-Identifier: Apache-2.0
// The calling thread's curl handle. Each thread keeps one easy handle, and with
// it its own connections, so no connection is ever in a cache that two running
// threads use. Only DNS answers and TLS sessions are shared process-wide.
// Exchanges pinned to a certificate use a handle of their own per fingerprint,
// so they reuse only connections that were checked against that fingerprint.
#pragma once

#include <curl/curl.h>

#include <string>

namespace redfish {

class EasyHandle {
public:
    // The thread's handle for the fingerprint ("" when unpinned), reset for a
    // new request; a private one when it is already in use further up the stack.
    explicit EasyHandle(const std::string &pinnedFingerprint);
    ~EasyHandle();
    EasyHandle(const EasyHandle &) = delete;
    EasyHandle &operator=(const EasyHandle &) = delete;

    CURL *get() const { return handle_; }
    // The fingerprint as long as the handle's connections live (its TLS
    // contexts keep a pointer to it).
    std::string *pinnedFingerprint() { return pin_; }

private:
    CURL *handle_ = nullptr;
    bool owned_ = false;
    bool *busy_ = nullptr;
    std::string *pin_ = nullptr;
    std::string ownedPin_;
};

}  // namespace redfish
