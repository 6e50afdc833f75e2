// SPDX-License-Identifier: Apache-2.0
#include "adapters/bmc_certificate_pin.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "core/log.h"
#include "core/status_codes.h"
#include "ipmi/bootstrap.h"
#include "redfish/certificate_pins.h"
#include "zezodovo.h"

namespace quarn::vendor {
namespace {

// The size of a SHA-256 digest; hexOf turns it into 64 hex characters.
constexpr size_t kFingerprintLength = 32;

// pinnedMutex guards pinnedUrl, and the forget calls run under it, so checking the record and
// forgetting the pin happen as one step.
std::mutex pinnedMutex;
std::string pinnedUrl;  // the URL whose origin this process pinned

std::string hexOf(const std::array<uint8_t, kFingerprintLength> &bytes)
{
    std::string hex;
    for (const uint8_t byte : bytes) {
        char digits[3];
        // "%02x" keeps the leading zero (0x0a gives "0a"), and digits has room for the two
        // characters plus the NUL.
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    return hex;
}

void forgetIfPinnedHere(const char *url)
{
    const std::lock_guard<std::mutex> guard(pinnedMutex);
    // The pin is forgotten only when this process pinned exactly this URL; a pin for any other URL
    // is left alone.
    if (pinnedUrl == url) {
        certificate_pins::forget(url);
        pinnedUrl.clear();
    }
}

}  // namespace

bool pinBmcCertificate(const char *url, PinAttempt attempt)
{
    if (url == nullptr) {
        return false;
    }
    std::array<uint8_t, kFingerprintLength> fingerprint{};
    const QuarnStatus status = ipmi::certificateFingerprint(fingerprint.data());
    if (status != status::kSuccess) {
        // Without a fingerprint, any earlier pin this process set for url is dropped, so a stale
        // pin cannot outlive the BMC's answer.
        forgetIfPinnedHere(url);  // the BMC's word now, not an earlier one, decides
        if (attempt == PinAttempt::Final) {
            QUARN_LOG("BMC gave no SHA-256 certificate fingerprint over IPMI (%s): Redfish with %s is not pinned",
                      status::text(status), url);
        }
        return false;
    }
    // If pinning fails, pinnedUrl is not touched; the pin call itself runs outside the lock.
    if (!certificate_pins::pin(url, hexOf(fingerprint).c_str())) {
        QUARN_LOG("BMC URL %s cannot be pinned: Redfish with it is not pinned", url);
        return false;
    }
    const std::lock_guard<std::mutex> guard(pinnedMutex);
    // Only one URL is remembered, and a later successful pin of another URL replaces the record.
    pinnedUrl = url;
    return true;
}

bool bmcCertificatePinned(const char *url)
{
    const std::lock_guard<std::mutex> guard(pinnedMutex);
    // A null url, or no pin recorded, gives false.
    return url != nullptr && !pinnedUrl.empty() && pinnedUrl == url;
}

void forgetBmcCertificate()
{
    const std::lock_guard<std::mutex> guard(pinnedMutex);
    // Clearing the record makes a second call do nothing.
    if (!pinnedUrl.empty()) {
        certificate_pins::forget(pinnedUrl.c_str());
        pinnedUrl.clear();
    }
}

}  // namespace quarn::vendor
