// SPDX-License-Identifier: Apache-2.0
#include "redfish/certificate_pins.h"

#include <cctype>
#include <map>
#include <mutex>
#include <optional>

#include "redfish/client/origin.h"

namespace quarn::certificate_pins {
namespace {

std::mutex pinsMutex;
std::map<std::string, std::string> pins;  // origin key -> fingerprint

std::optional<std::string> keyOf(const char *url)
{
    if (url == nullptr) {
        return std::nullopt;
    }
    const auto origin = redfish::originOf(url);
    if (!origin) {
        return std::nullopt;
    }
    return origin->scheme + "://" + origin->host + ":" + std::to_string(origin->port);
}

std::optional<std::string> normalised(const char *hex)
{
    std::string digits;
    for (const char *c = hex; *c != '\0'; ++c) {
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

}  // namespace

bool pin(const char *url, const char *sha256Hex)
{
    const auto key = keyOf(url);
    const auto fingerprint = sha256Hex != nullptr ? normalised(sha256Hex) : std::nullopt;
    if (!key || !fingerprint) {
        return false;
    }
    std::lock_guard lock(pinsMutex);
    pins[*key] = *fingerprint;
    return true;
}

bool forget(const char *url)
{
    const auto key = keyOf(url);
    if (!key) {
        return false;
    }
    std::lock_guard lock(pinsMutex);
    pins.erase(*key);
    return true;
}

std::string pinnedFor(const std::string &url)
{
    const auto key = keyOf(url.c_str());
    if (!key) {
        return {};
    }
    std::lock_guard lock(pinsMutex);
    auto found = pins.find(*key);
    return found != pins.end() ? found->second : "";
}

}  // namespace quarn::certificate_pins
