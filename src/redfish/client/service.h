// The service object: base URL, credentials, the cached service root, the
// worker thread and the reference count that keeps all of it alive.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "redfish/client/client.h"
#include "redfish/client/json_ref.h"
#include "redfish/client/worker.h"

namespace redfish {

class Service {
public:
    Service(std::string baseUrl, std::string rootUri, Authentication auth, std::string userName,
            std::string password, std::string token);

    void retain();
    void release();

    // Runs a request on the worker; the service stays alive until it has run.
    void submit(std::function<void()> request);
    // Blocks until every submitted request has run.
    void waitIdle();

    const std::string &baseUrl() const { return baseUrl_; }
    const std::string &rootUri() const { return rootUri_; }
    int authKind() const { return authKind_; }
    const std::string &userName() const { return userName_; }
    const std::string &password() const { return password_; }
    const std::string &token() const { return token_; }
    const std::string &certificateFingerprint() const { return fingerprint_; }
    void setCertificateFingerprint(std::string hex) { fingerprint_ = std::move(hex); }

    // The service root, read once and kept; on failure the reader's outcome tells why.
    JsonRef cachedRoot();
    void storeRoot(JsonRef root);

private:
    ~Service() = default;

    std::string baseUrl_;
    std::string rootUri_;
    int authKind_;
    std::string userName_;
    std::string password_;
    std::string token_;
    std::string fingerprint_;

    std::atomic<int> references_{1};

    std::mutex pendingMutex_;
    std::condition_variable pendingDone_;
    int pending_ = 0;

    std::mutex rootMutex_;
    JsonRef root_;

    Worker worker_;
};

}  // namespace redfish
