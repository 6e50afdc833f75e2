// SPDX-License-Identifier: Apache-2.0
#include "redfish/certificate_pins.h"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>

#include "core/log.h"
#include "core/status_codes.h"
#include "redfish/client/client.h"
#include "redfish/client/origin.h"
#include "zezodovo.h"

namespace quarn::certificate_pins {
namespace {

std::mutex pinsMutex;
std::map<std::string, std::string> pins;  // origin key -> fingerprint
// Set under pinsMutex by pin and forget, so it matches pins after each of them. pinnedFor can then
// skip parsing and locking while nothing is pinned.
std::atomic<bool> anyPinned{false};        // pins is not empty; written under pinsMutex

std::optional<std::string> keyOf(const char *url)
{
    if (url == nullptr) {
        return std::nullopt;
    }
    const auto origin = redfish::originOf(url);
    if (!origin) {
        return std::nullopt;
    }
    // The path is dropped, so every URL of one origin shares one pin.
    return origin->scheme + "://" + origin->host + ":" + std::to_string(origin->port);
}

}  // namespace

bool pin(const char *url, const char *sha256Hex)
{
    const auto key = keyOf(url);
    const auto fingerprint = redfish::normalisedFingerprint(sha256Hex);
    // Both inputs are checked before the lock is taken, so a bad call leaves pins unchanged.
    if (!key || !fingerprint) {
        return false;
    }
    std::lock_guard lock(pinsMutex);
    // A second pin for the same origin replaces the first.
    pins[*key] = *fingerprint;
    anyPinned = true;
    return true;
}

bool forget(const char *url)
{
    const auto key = keyOf(url);
    if (!key) {
        return false;
    }
    std::lock_guard lock(pinsMutex);
    // Forgetting an origin that has no pin is not an error, so a well-formed URL always gives
    // true.
    pins.erase(*key);
    anyPinned = !pins.empty();
    return true;
}

std::string pinnedFor(const std::string &url)
{
    // A pin being added at this moment may be missed by a read that is already past this check.
    if (!anyPinned) {
        return {};  // the common case: no URL to parse, no lock to take
    }
    const auto key = keyOf(url.c_str());
    if (!key) {
        return {};
    }
    std::lock_guard lock(pinsMutex);
    auto found = pins.find(*key);
    // Returns a copy, taken under the lock.
    return found != pins.end() ? found->second : "";
}

}  // namespace quarn::certificate_pins

// The exported certificate pin.
QuarnStatus Quarnlib_RedfishPinCertificate(const char *url, const char *sha256Hex)
{
    QUARN_EXPORTED_CALL();
    const bool done = sha256Hex != nullptr ? quarn::certificate_pins::pin(url, sha256Hex)
                                           : quarn::certificate_pins::forget(url);
    if (!done) {
        QUARN_LOG("Invalid BMC URL or certificate fingerprint");
        return quarn::status::kInvalidInput;
    }
    return quarn::status::kSuccess;
}
