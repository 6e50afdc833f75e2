// The suite runs with the fake IPMI device preloaded: started without it, the
// program starts itself again with it, so that it also runs outside ctest.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (dlsym(RTLD_DEFAULT, "fake_ipmi_shim_loaded") == nullptr) {
        const char *preload = std::getenv("LD_PRELOAD");
        if (preload != nullptr && std::strcmp(preload, FAKE_IPMI_SHIM) == 0) {
            std::fprintf(stderr, "the fake IPMI device %s did not load\n", FAKE_IPMI_SHIM);
            return 1;
        }
        // The preloaded object is not instrumented, so it precedes the sanitizer runtime.
        const char *asan = std::getenv("ASAN_OPTIONS");
        std::string options = asan != nullptr ? std::string(asan) + ":" : std::string();
        options += "verify_asan_link_order=0";
        setenv("ASAN_OPTIONS", options.c_str(), 1);
        setenv("LD_PRELOAD", FAKE_IPMI_SHIM, 1);
        execv("/proc/self/exe", argv);
        std::perror("re-executing under the fake IPMI device");
        return 1;
    }
    // Children (the responder, ipmitool, quarnctl) choose their own preload.
    unsetenv("LD_PRELOAD");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
