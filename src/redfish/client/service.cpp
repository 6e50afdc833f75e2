// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/service.h"

#include <cctype>
#include <optional>

#include "redfish/client/transport.h"
#include "redfish/client/root_cache.h"

namespace redfish {

// The transport is fixed when the service is made, so a later change of transport for new services
// leaves this one alone. The fingerprint starts empty, meaning no pin.
Service::Service(std::string baseUrl, std::string rootUri, Authentication auth, std::string userName,
                 std::string password, std::string token)
    : baseUrl_(std::move(baseUrl)),
      rootUri_(std::move(rootUri)),
      authKind_(auth.kind),
      userName_(std::move(userName)),
      password_(std::move(password)),
      token_(std::move(token)),
      transport_(transportForNewServices())
{
}

// Relaxed order suffices here, because the caller already holds a reference.
void Service::retain() { references_.fetch_add(1, std::memory_order_relaxed); }

void Service::release()
{
    // The thread that drops the count from 1 deletes the service. Acquire-release ordering makes
    // the other threads' earlier writes visible before the delete. The destructor is private, so
    // this is the only way a service ends.
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

namespace {

constexpr int kAuthNone = -1;

bool validBaseUrl(const std::string &url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos || scheme == 0) {
        return false;
    }
    const std::string name = url.substr(0, scheme);
    if (name != "https" && name != "http") {
        return false;
    }
    const std::string rest = url.substr(scheme + 3);
    if (rest.empty() || rest.find_first_of("/?# \t\r\n") != std::string::npos) {
        return false;
    }
    return true;
}

}  // namespace

void ServiceReleaser::operator()(Service *service) const
{
    if (service != nullptr) {
        service->release();
    }
}

ServicePtr makeService(const char *url, const char *rootUri, const Authentication *auth)
{
    if (url == nullptr) {
        return nullptr;
    }
    std::string base(url);
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    if (!validBaseUrl(base)) {
        return nullptr;
    }
    // Without auth the kind stays kAuthNone and every credential stays empty. A kind other than
    // basic, bearer or session fails.
    Authentication kind{kAuthNone, nullptr, nullptr, nullptr};
    std::string user, password, token;
    if (auth != nullptr) {
        kind.kind = auth->kind;
        if (auth->kind == kAuthBasic) {
            if (auth->userName == nullptr || auth->password == nullptr) {
                return nullptr;
            }
            user = auth->userName;
            password = auth->password;
        } else if (auth->kind == kAuthBearer || auth->kind == kAuthSession) {
            if (auth->token == nullptr) {
                return nullptr;
            }
            token = auth->token;
        } else {
            return nullptr;
        }
    }
    // With no root URI given, the service is opened at the service root, the only one
    // root_cache.cpp keeps.
    std::string root = rootUri != nullptr ? rootUri : "/redfish/v1/";
    try {
        return ServicePtr(new Service(std::move(base), std::move(root), kind, std::move(user), std::move(password),
                                      std::move(token)));
    } catch (const std::bad_alloc &) {
        // A failed allocation gives nullptr rather than an exception.
        return nullptr;
    }
}

// Colons are skipped wherever they are and hex digits are lowercased; exactly 64 digits must
// remain. "AB:CD:…" becomes "abcd…".
std::optional<std::string> normalisedFingerprint(const char *sha256Hex)
{
    if (sha256Hex == nullptr) {
        return std::nullopt;
    }
    std::string digits;
    for (const char *c = sha256Hex; *c != '\0'; ++c) {
        if (*c == ':') {
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(*c))) {
            return std::nullopt;
        }
        digits += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    }
    if (digits.size() != 64) {
        return std::nullopt;
    }
    return digits;
}

bool pinCertificate(Service &service, const char *sha256Hex)
{
    std::optional<std::string> digits = normalisedFingerprint(sha256Hex);
    // An invalid fingerprint leaves any earlier pin in place.
    if (!digits) {
        return false;
    }
    service.setCertificateFingerprint(std::move(*digits));
    return true;
}

// The root is dropped for the base URL whatever credentials it was read with.
void forgetServiceRoot(const Service &service) { forgetRoot(service.baseUrl()); }

}  // namespace redfish
