// SPDX-License-Identifier: Apache-2.0
// Data the platform keeps in a TPM NV index, read through the TPM driver's
// KIX node.
#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "core/status_codes.h"
#include "host/kix.h"
#include "host/kix_records.h"
#include "host/platform_data.h"
#include "zezodovo.h"

// Sends nvIndex as the input of a KIX_Set on the TPM driver's node under the "tpmdriver" instance.
// The driver fills a TpmNvRecord in reply, and its bytes are copied into data.
QuarnStatus quarn::kix::tpmNvIndex(int32_t nvIndex, char *data, uint64_t dataSize)
{
    if (checkSignature() != quarn::status::kSuccess) {
        return quarn::status::kFailed;
    }
    // Both lists are ParamLists, so each early return below releases whichever lists were created.
    const quarn::kix::ParamList input = quarn::kix::createInputList(1);
    if (!input) {
        QUARN_LOG("KIX_ParamListCreate Input failed.");
        return quarn::status::kFailed;
    }
    const quarn::kix::ParamList instance = quarn::kix::createInstanceList(1);
    if (!instance) {
        QUARN_LOG("KIX_ParamListCreate Instance failed.");
        return quarn::status::kFailed;
    }
    if (const TVK_ReturnStatus status = KIX_ParamListAddString(instance.get(), quarn::kix::kTpmDriverInstance);
        status != TVK_OK) {
        QUARN_LOG("KIX_ParamListAddString failed: %s (0x%x)", TVK_ReturnStatusToString(status), status);
        return quarn::status::kFailed;
    }
    // The index is widened to the 64-bit integer the parameter list takes. Negative values keep
    // their sign.
    if (const TVK_ReturnStatus status = KIX_ParamListAddInt(input.get(), int64_t{nvIndex}); status != TVK_OK) {
        QUARN_LOG("KIX_ParamListAddInt failed: %s (0x%x)", TVK_ReturnStatusToString(status), status);
        return quarn::status::kFailed;
    }
    quarn::kix::TpmNvRecord record = {};
    const TVK_ReturnStatus status =
        KIX_Set(quarn::kix::kTpmDriverNode, instance.get(), input.get(), &record, sizeof record);
    // The no-TPM status is tested before the general failure, so a host without a module gets
    // kTpmNotPresent instead of kFailed.
    if (status == quarn::kix::kStatusNoTpm) {
        QUARN_LOG("TPM module not found: %s (0x%x)", TVK_ReturnStatusToString(status), status);
        return quarn::status::kTpmNotPresent;
    }
    if (status != TVK_OK) {
        QUARN_LOG("TPM KIX_Set failed: %s (0x%x)", TVK_ReturnStatusToString(status), status);
        return quarn::status::kFailed;
    }
    // An empty record and one whose first byte is zero both count as no data and return
    // kTpmNoData.
    if (record.dataLength == 0) {
        QUARN_LOG("TPM null data size: %d \n", 0);
        return quarn::status::kTpmNoData;
    }
    if (record.data[0] == 0) {
        QUARN_LOG("Zero/NULL TPM data: %d \n", 0);
        return quarn::status::kTpmNoData;
    }
    // The copy is capped by the record's length, the caller's size and the 512-byte array. For
    // example, dataLength 600 with dataSize 1024 copies 512 bytes. No terminator is added.
    const uint64_t copied = std::min<uint64_t>({record.dataLength, dataSize, sizeof record.data});
    std::memcpy(data, record.data, copied);
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_GetTPMNvIndex2(int32_t nvIndex, char *data, uint64_t dataSize)
{
    QUARN_EXPORTED_CALL();
    return quarn::kix::tpmNvIndex(nvIndex, data, dataSize);
}
