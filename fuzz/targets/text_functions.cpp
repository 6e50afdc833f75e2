// SPDX-License-Identifier: Apache-2.0
// The exported functions that take or give text without a BMC: enumeration
// lookups both ways, status messages and the DPU-side URL builders, with
// result buffers of exactly their documented sizes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "support/ipmi_answers.h"
#include "zezodovo.h"

namespace {

uint32_t numberFrom(const uint8_t *data, size_t size)
{
    uint32_t value = 0;
    std::memcpy(&value, data, std::min(size, sizeof value));
    return value;
}

template <class Build>
void buildUrl(size_t bufferSize, const std::string &address, Build build)
{
    auto url = std::make_unique<char[]>(bufferSize);
    build(url.get(), address.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool silenced = (fuzz_support::silenceLog(), true);
    (void)silenced;
    const std::string text(reinterpret_cast<const char *>(data), size);  // cut at a NUL by the C calls
    TaskStatusStrToEnum(text.c_str());
    TaskStateStrToEnum(text.c_str());
    LastStateStrToEnum(text.c_str());
    OemLastStateStrToEnum(text.c_str());

    const uint32_t number = numberFrom(data, size);
    for (uint32_t value : {number, number & 0xFF}) {
        const char *texts[] = {LastStateEnumToStr(value), OemLastStateEnumToStr(value),
                               DpuResetReasonEnumToString(value), SidOemVendorValEnumToStr(value),
                               Quarnlib_ReturnStatusToString(value)};
        for (const char *result : texts) {
            if (result == nullptr || std::strlen(result) > 4096) {
                __builtin_trap();
            }
        }
    }

    buildUrl(72, text, Quarnlib_DpuGetServerUrlFromIPv4);
    buildUrl(256, text, Quarnlib_DpuGetServerUrlFromIPv6Dell);
    buildUrl(256, text, Quarnlib_DpuGetServerUrlFromIPv6Hpe);
    return 0;
}
