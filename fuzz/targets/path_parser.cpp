// SPDX-License-Identifier: Apache-2.0
// The Redfish path syntax ("/Systems[Id=1]/Actions/#ComputerSystem.Reset"):
// parsing alone, no network.
#include <cstddef>
#include <cstdint>
#include <string>

#include "redfish/client/path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path(reinterpret_cast<const char *>(data), size);
    const auto steps = redfish::parsePath(path);
    if (steps) {
        for (const redfish::PathStep &step : *steps) {
            // Every piece of a step comes from the text.
            if (step.name.size() + step.property.size() + step.value.size() > size) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
