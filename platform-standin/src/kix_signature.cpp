// SPDX-License-Identifier: Apache-2.0
// The signature check: matching unless the description says otherwise.
#include <cstring>
#include <string>

#include "host_description.h"

namespace {

const char kOwnBuildDate[] = __DATE__ " " __TIME__;

// The pointer handed out must outlive the call; the description does not.
thread_local std::string configuredOwnBuildDate;

TVK_ReturnStatus checkSignature(char *buffer, int size, const char **myBuildDate)
{
    using namespace kovsys;
    JsonPtr root;
    TVK_ReturnStatus status = loadHostDescription(root);
    const json_t *signature = json_object_get(root.get(), "signature");
    if (status == TVK_OK && !json_is_false(json_object_get(signature, "match"))) {
        return TVK_OK;
    }
    const char *kernelDate = json_string_value(json_object_get(signature, "kernelBuildDate"));
    // Like the kernel's, the copy fills the buffer and may leave it unterminated.
    std::strncpy(buffer, kernelDate == nullptr ? "unknown" : kernelDate, static_cast<size_t>(size));
    if (const char *ownDate = json_string_value(json_object_get(signature, "libraryBuildDate"))) {
        configuredOwnBuildDate = ownDate;
        *myBuildDate = configuredOwnBuildDate.c_str();
    }
    return status == TVK_OK ? TVK_SIGNATURE_MISMATCH : status;
}

}  // namespace

extern "C" TVK_ReturnStatus KIX_CheckSig(char *buffer, int size, const char **myBuildDate)
{
    if (buffer == nullptr || size <= 0 || myBuildDate == nullptr) {
        return TVK_BAD_PARAM;
    }
    *myBuildDate = kOwnBuildDate;
    return kovsys::noThrow([&] { return checkSignature(buffer, size, myBuildDate); });
}
