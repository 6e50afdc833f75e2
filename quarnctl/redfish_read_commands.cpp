// SPDX-License-Identifier: Apache-2.0
// Redfish reads: get (pass-through), vendor, check.
#include <cstdio>
#include <cstdlib>

#include "commands.h"
#include "exit_codes.h"
#include "output.h"
#include "zezodovo.h"

namespace quarnctl {
namespace {

int runGet(const Options &options, const std::vector<std::string> &args)
{
    if (args.size() != 1) {
        return usageError("get PATH|URI");
    }
    installVendorSpec(options);
    static char result[QUARN_PASSTHRU_SIZE];
    const QuarnStatus status = Quarnlib_Passthru(args[0].c_str(), result);
    if (status == 0) {
        std::printf("%s\n", result);
    }
    return finish(status);
}

int runVendor(const Options &options, const std::vector<std::string> &args)
{
    if (!args.empty()) {
        return usageError("vendor");
    }
    installVendorSpec(options);
    BmcIdentity identity;
    const QuarnStatus status = identifyBmc(identity);
    if (status == 0) {
        printRecord(options.json, [&] {
            std::vector<Field> fields;
            fields.push_back(textField("vendor", "vendor", identity.vendor.empty() ? "generic" : identity.vendor));
            fields.push_back(numberField("vendorId", "vendor id", identity.vendorId));
            fields.push_back(textField("oem", "oem", identity.oem));
            return fields;
        }());
    }
    return finish(status);
}

int runCheck(const Options &options, const std::vector<std::string> &args)
{
    if (!args.empty()) {
        return usageError("check");
    }
    installVendorSpec(options);
    if (Quarnlib_Validate_Redfish_Credentials()) {
        std::vector<Field> fields;
        fields.push_back(flagField("credentialsAccepted", "credentials accepted", true));
        printRecord(options.json, fields);
        return kExitOk;
    }
    // The answer is only true or false: the exchange says whether the BMC
    // refused the credentials, could not be reached, or answered oddly.
    const Exchange exchange = lastExchange();
    if (exchange.kind == QUARN_EXCHANGE_NONE ||
        (exchange.kind == QUARN_EXCHANGE_ANSWERED && exchange.httpStatus < 400)) {
        std::fprintf(stderr, "quarnctl: credentials not confirmed: the BMC refused them or did not answer\n");
        return kExitFailure;
    }
    return finish(QUARN_STATUS_AUTH_FAILED);
}

const Command kCommands[] = {
    {"get", "PATH|URI", "read a Redfish resource as JSON (/Systems[0] or /redfish/v1/Systems/1)", runGet, true},
    {"vendor", "", "the BMC's vendor (generic when it names none), vendor id and OEM name", runVendor, true},
    {"check", "", "check the credentials against the BMC", runCheck, true},
};

}  // namespace

std::span<const Command> redfishReadCommands() { return kCommands; }

}  // namespace quarnctl
