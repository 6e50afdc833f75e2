// SPDX-License-Identifier: Apache-2.0
#include "core/log.h"
#include "core/status_codes.h"
#include "host/kix.h"
#include "kovsys.h"
#include "zezodovo.h"

namespace {

// The platform fills the kernel's build date: "Mmm dd yyyy hh:mm:ss" and its NUL.
constexpr int kBuildDateSize = 21;

}  // namespace

QuarnStatus quarn::kix::checkSignature()
{
    char kernelBuildDate[kBuildDateSize] = {};
    const char *ownBuildDate = nullptr;
    if (KIX_CheckSig(kernelBuildDate, kBuildDateSize, &ownBuildDate) == TVK_OK) {
        return quarn::status::kSuccess;
    }
    kernelBuildDate[kBuildDateSize - 1] = '\0';
    QUARN_LOG("MD5 signature mismatch with running tvkernel built on %s (my build date: %s)\n", kernelBuildDate,
              ownBuildDate == nullptr ? "" : ownBuildDate);
    return quarn::status::kFailed;
}

QuarnStatus Quarnlib_KixCheckSignature(void)
{
    QUARN_EXPORTED_CALL();
    return quarn::kix::checkSignature();
}
