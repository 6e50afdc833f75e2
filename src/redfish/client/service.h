// SPDX-License-Identifier: Apache-2.0
// The service object: base URL, credentials, certificate pin, the transport
// its requests go through, the answers read ahead for the operation using
// it, and the reference count that keeps them alive while payloads point at it.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "redfish/client/client.h"

namespace redfish {

class HttpTransport;
class ReadAhead;

class Service {
public:
    Service(std::string baseUrl, std::string rootUri, Authentication auth, std::string userName,
            std::string password, std::string token);

    void retain();
    void release();

    const std::string &baseUrl() const { return baseUrl_; }
    const std::string &rootUri() const { return rootUri_; }
    int authKind() const { return authKind_; }
    const std::string &userName() const { return userName_; }
    const std::string &password() const { return password_; }
    const std::string &token() const { return token_; }
    const std::string &certificateFingerprint() const { return fingerprint_; }
    void setCertificateFingerprint(std::string hex) { fingerprint_ = std::move(hex); }
    // Whatever transportForNewServices() gave when the service was made.
    HttpTransport &transport() const { return *transport_; }

    // The read-ahead scopes open on the service, innermost last: a GET the
    // service makes takes an answer kept there (read_ahead.h). A service
    // serves one operation on one thread.
    std::vector<ReadAhead *> &readAheads() const { return readAheads_; }

private:
    ~Service() = default;

    std::string baseUrl_;
    std::string rootUri_;
    int authKind_;
    std::string userName_;
    std::string password_;
    std::string token_;
    std::string fingerprint_;
    std::shared_ptr<HttpTransport> transport_;
    mutable std::vector<ReadAhead *> readAheads_;

    std::atomic<int> references_{1};
};

}  // namespace redfish
