// Redfish reads: get (pass-through), vendor, check.
#include <cstdio>
#include <cstdlib>

#include "commands.h"
#include "zezodovo.h"

namespace quarnctl {
namespace {

int badUsage(const char *text)
{
    std::fprintf(stderr, "usage: quarnctl [options] %s\n", text);
    return 1;
}

int runGet(const Options &options, const std::vector<std::string> &args)
{
    if (args.size() != 1) {
        return badUsage("get PATH");
    }
    installVendorSpec(options);
    static char result[8192];
    const QuarnStatus status = Quarnlib_Passthru(args[0].c_str(), result);
    if (status == 0) {
        std::printf("%s\n", result);
    }
    return finish(status);
}

int runVendor(const Options &options, const std::vector<std::string> &args)
{
    if (!args.empty()) {
        return badUsage("vendor");
    }
    installVendorSpec(options);
    char vendor[64] = {};
    char oem[64] = {};
    QuarnStatus status = Quarnlib_RedfishBmcVendorNameGet(vendor);
    if (status == 0) {
        status = Quarnlib_RedfishBmcOemNameGet(oem);
    }
    if (status == 0) {
        std::printf("vendor: %s\noem: %s\n", vendor, oem);
    }
    return finish(status);
}

int runCheck(const Options &options, const std::vector<std::string> &args)
{
    if (!args.empty()) {
        return badUsage("check");
    }
    installVendorSpec(options);
    if (Quarnlib_Validate_Redfish_Credentials()) {
        std::printf("credentials accepted\n");
        return 0;
    }
    return finish(12);
}

const Command kCommands[] = {
    {"get", "PATH          read a Redfish resource as JSON (e.g. /Systems[0])", runGet},
    {"vendor", "              the BMC's vendor and OEM names", runVendor},
    {"check", "               check the credentials against the BMC", runCheck},
};

}  // namespace

std::span<const Command> redfishReadCommands() { return kCommands; }

}  // namespace quarnctl
