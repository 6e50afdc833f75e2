// SPDX-License-Identifier: Apache-2.0
// HPE credential records: from the TPM on the host, from the key cache on the DPU.
#include "adapters/hpe_record.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/log.h"
#include "core/status_codes.h"
#include "cred/key_cache.h"
#include "host/platform_data.h"
#include "kovsys.h"
#include "zezodovo.h"

namespace quarn::vendor::hpe {
namespace {

constexpr uint32_t kTpmNvIndex = 0x85F57864;

// Copies bytes up to the first NUL, or all width bytes when there is none, and then terminates the
// copy. The target must therefore hold width + 1 bytes. For example, a 32-byte user name field
// with no NUL fills target[0..31] and puts the terminator at target[32].
void copyField(char *target, const char *field, size_t width)
{
    const size_t length = strnlen(field, width);
    std::memcpy(target, field, length);
    target[length] = '\0';
}

// Wipes kRecordSize bytes, the size calloc gives the record at 236, before freeing them. This way
// the password never stays behind in freed heap memory, on success or on any early return.
struct WipingFree {
    void operator()(char *record) const
    {
        explicit_bzero(record, kRecordSize);
        std::free(record);
    }
};

}  // namespace

void splitRecord(const char *record, char *userName, char *password)
{
    copyField(userName, record, kUserNameField);
    // The password field starts at byte 32 and is 39 bytes wide, so the record must hold 71 bytes.
    copyField(password, record + kUserNameField, kPasswordField);
}

}  // namespace quarn::vendor::hpe

using namespace quarn;
using namespace quarn::vendor::hpe;

QuarnStatus quarn::vendor::hpe::tpmCredentials(char *userName, char *password)
{
    if (userName == nullptr || password == nullptr) {
        return status::kInvalidInput;
    }
    // Zero-filled, so any byte the TPM read does not write reads as NUL padding.
    std::unique_ptr<char, WipingFree> record(static_cast<char *>(std::calloc(kRecordSize, 1)));
    if (!record) {
        QUARN_LOG("Failed allocate memory for HPE token \n");
        return status::kFailed;
    }
    // A failing read is returned unchanged. The deleter still wipes and frees the buffer.
    if (const QuarnStatus status =
            kix::tpmNvIndex(static_cast<int32_t>(kTpmNvIndex), record.get(), kRecordSize);
        status != status::kSuccess) {
        return status;
    }
    splitRecord(record.get(), userName, password);
    return status::kSuccess;
}

QuarnStatus Quarnlib_HPE_GetTPM_Credentials(char *userName, char *password)
{
    QUARN_EXPORTED_CALL();
    return quarn::vendor::hpe::tpmCredentials(userName, password);
}

QuarnStatus quarn::vendor::hpe::keyCacheToken(char *record)
{
    if (record == nullptr) {
        return status::kInvalidInput;
    }
    uint32_t length = 0;
    if (const TVK_ReturnStatus status = keycache::get(keycache::kHpeAuthTokenKey, record, kRecordSize, &length);
        status != TVK_OK) {
        QUARN_LOG("Failed to get HPE authentication token from kernel keycache using key ID %s: %s\n",
                  keycache::kHpeAuthTokenKey, TVK_ReturnStatusToString(status));
        return status::kFailed;
    }
    // Only an exact 71-byte entry is accepted. A shorter one would leave part of the buffer from
    // before, and it fails here instead of being split later by the caller.
    if (length != kRecordSize) {
        QUARN_LOG("key length: %d is not equal to expected token len %d", static_cast<int>(length),
                  static_cast<int>(kRecordSize));
        return status::kFailed;
    }
    return status::kSuccess;
}

QuarnStatus Quarnlib_DpuGetTPMToken_HPE(char *record)
{
    QUARN_EXPORTED_CALL();
    return quarn::vendor::hpe::keyCacheToken(record);
}
