// SPDX-License-Identifier: Apache-2.0
// The Redfish host interface's IPMI commands (group extension 0x52): a
// bootstrap account and the fingerprint of the BMC's TLS certificate.
#include <cstring>

#include "core/log.h"
#include "core/status_codes.h"
#include "ipmi/bootstrap.h"
#include "ipmi/request.h"

namespace {

using namespace quarn::ipmi;
using namespace quarn::status;

// Group extension identifier sent as the first data byte of both the fingerprint and the account
// request.
constexpr uint8_t kGroupRedfish = 0x52;
constexpr uint8_t kGetFingerprint = 0x01;
constexpr uint8_t kGetAccount = 0x02;
constexpr uint8_t kFirstCertificate = 0x01;
// Second data byte of the account request, in place of the certificate number used by the
// fingerprint request.
constexpr uint8_t kKeepBootstrappingEnabled = 0xA5;

// Both codes are looked at only when exchange() returns kIpmiCompletionCode; checkAnswer maps 0x80
// to that status, so it reaches the switch below.
constexpr uint8_t kBootstrappingDisabled = 0x80;
constexpr uint8_t kInvalidCertificate = 0x21;

// Answer positions: byte 0 is the completion code, byte 2 the algorithm, bytes 3 to 34 the 32-byte
// fingerprint.
constexpr size_t kAlgorithm = 2;
constexpr uint8_t kSha256 = 0x01;
constexpr size_t kFingerprint = 3;
constexpr size_t kFingerprintLength = 32;
// User name in bytes 2 to 17 and password in bytes 18 to 33, 16 bytes each.
constexpr size_t kUserName = 2;
constexpr size_t kPassword = 18;
constexpr size_t kCredentialLength = 16;

}  // namespace

QuarnStatus quarn::ipmi::certificateFingerprint(uint8_t *fingerprint)
{
    IpmiRequest request(kNetFnGroupExtension, kGetFingerprint,
                        std::array<uint8_t, 2>{kGroupRedfish, kFirstCertificate});
    // Only the bytes up to the algorithm are required at first, so an answer naming another
    // algorithm reports kFingerprintAlgorithm even when it is shorter than 35 bytes; the full
    // length is checked once SHA-256 is confirmed.
    const QuarnStatus status = exchange(request, kAlgorithm + 1);
    if (status == kSuccess) {
        if (request.byte(kAlgorithm) != kSha256) {
            return kFingerprintAlgorithm;
        }
        if (const QuarnStatus complete = requireAnswerLength(request, kFingerprint + kFingerprintLength);
            complete != kSuccess) {
            return complete;
        }
        // Copies exactly 32 raw bytes; the caller's buffer must hold that many.
        std::memcpy(fingerprint, request.bytesFrom(kFingerprint), kFingerprintLength);
        return kSuccess;
    }
    // Codes 0xC9 and 0xCC arrive as kFailed and, like transport errors, pass through here
    // untouched.
    if (status != kIpmiCompletionCode) {
        return status;
    }
    switch (request.completionCode()) {
    case kBootstrappingDisabled:
        QUARN_LOG("Credential bootstrapping via IPMI commands is disabled \n");
        return kBootstrapDisabled;
    case kInvalidCertificate:
        QUARN_LOG("Certificate number is invalid");
        return kBadCertificateNumber;
    // Any other completion code is reported only as kIpmiCompletionCode.
    default:
        return status;
    }
}

QuarnStatus Quarnlib_IpmiCertFpGet(uint8_t *fingerprint)
{
    QUARN_EXPORTED_CALL();
    return quarn::ipmi::certificateFingerprint(fingerprint);
}

QuarnStatus quarn::ipmi::bootstrapAccountCredentials(char *userName, char *password)
{
    IpmiRequest request(kNetFnGroupExtension, kGetAccount,
                        std::array<uint8_t, 2>{kGroupRedfish, kKeepBootstrappingEnabled});
    // 34 bytes are required: the password's offset 18 plus its 16 bytes.
    const QuarnStatus status = exchange(request, kPassword + kCredentialLength);
    if (status == kSuccess) {
        // Both fields are copied as 16 raw bytes with no terminator added; each caller buffer
        // needs room for at least 16.
        std::memcpy(userName, request.bytesFrom(kUserName), kCredentialLength);
        std::memcpy(password, request.bytesFrom(kPassword), kCredentialLength);
        return kSuccess;
    }
    // Unlike the fingerprint command, 0x21 is not singled out here; every other failure returns
    // its status unchanged.
    if (status == kIpmiCompletionCode && request.completionCode() == kBootstrappingDisabled) {
        QUARN_LOG("Credential bootstrapping via IPMI commands is disabled \n");
        return kBootstrapDisabled;
    }
    return status;
}

QuarnStatus Quarnlib_IpmiBootstrapAccountCredGet(char *userName, char *password)
{
    QUARN_EXPORTED_CALL();
    return quarn::ipmi::bootstrapAccountCredentials(userName, password);
}
