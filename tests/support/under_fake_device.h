// SPDX-License-Identifier: Apache-2.0
// Test programs that talk to a BMC over IPMI run with the fake device
// preloaded: started without it, the program starts itself again with it, so
// that it also runs outside ctest. Needs FAKE_IPMI_SHIM (the object's path).
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace testing_support {

// Returns only once the fake is loaded (false: it cannot be).
inline bool underFakeDevice(char **argv)
{
    if (dlsym(RTLD_DEFAULT, "fake_ipmi_shim_loaded") != nullptr) {
        // Children (the BMC, shells) choose their own preload.
        unsetenv("LD_PRELOAD");
        return true;
    }
    const char *preload = std::getenv("LD_PRELOAD");
    if (preload != nullptr && std::strcmp(preload, FAKE_IPMI_SHIM) == 0) {
        std::fprintf(stderr, "the fake IPMI device %s did not load\n", FAKE_IPMI_SHIM);
        return false;
    }
    // The preloaded object is not instrumented, so it precedes the sanitizer runtime.
    const char *asan = std::getenv("ASAN_OPTIONS");
    const std::string options = (asan != nullptr ? std::string(asan) + ":" : std::string()) + "verify_asan_link_order=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    setenv("LD_PRELOAD", FAKE_IPMI_SHIM, 1);
    execv("/proc/self/exe", argv);
    std::perror("re-executing under the fake IPMI device");
    return false;
}

}  // namespace testing_support
