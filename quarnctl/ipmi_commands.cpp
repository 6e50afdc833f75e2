// SPDX-License-Identifier: Apache-2.0
// IPMI through the host's /dev/ipmi0: the vendor, the BMC's virtual USB NIC
// and credential bootstrapping.
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "core/vendor_profile.h"
#include "output.h"
#include "zezodovo.h"

namespace quarnctl {
namespace {

// Every ipmi usage text gets the "ipmi " prefix here, so callers pass only the subcommand part.
int badUsage(const char *text) { return usageError(std::string("ipmi ") + text); }

const char *vendorName(uint32_t id)
{
    // The IPMI vendor id is looked up as an IANA number; an id with no profile is shown as
    // "unsupported" rather than failing the command.
    const quarn::VendorProfile *profile = quarn::profileByIana(id);
    return profile != nullptr ? profile->displayName : "unsupported";
}

int runVendor(const Options &options, const std::vector<std::string> &args)
{
    if (!args.empty()) {
        return badUsage("vendor");
    }
    uint32_t id = 0;
    const QuarnStatus status = Quarnlib_IpmiVendorIDGet(&id);
    if (status == 0 && options.json) {
        std::vector<Field> fields;
        fields.push_back(numberField("vendorId", "vendor id", id));
        fields.push_back(textField("vendor", "vendor", vendorName(id)));
        printRecord(true, fields);
    } else if (status == 0) {
        std::printf("%u (%s)\n", id, vendorName(id));
    }
    return finish(status);
}

int runVusb(const Options &options, const std::vector<std::string> &args)
{
    if (!args.empty()) {
        return badUsage("vusb");
    }
    VUSBInfo info;
    // Zeroing first means every text field is empty if the library leaves it unset, and the
    // strnlen reads below stop at each array's end either way.
    std::memset(&info, 0, sizeof info);
    const QuarnStatus status = Quarnlib_IpmiVUSBInfoGet(&info);
    if (status == 0) {
        std::vector<Field> fields;
        fields.push_back(flagField("enabled", "enabled", info.enabled != 0));
        fields.push_back(textField("bmcAddress", "BMC address",
                                   std::string(info.bmcServerIp, strnlen(info.bmcServerIp, sizeof info.bmcServerIp))));
        fields.push_back(flagField("ipv4", "IPv4", info.isIPv4 != 0));
        fields.push_back(flagField("dhcp", "DHCP", info.isDHCP != 0));
        fields.push_back(textField("clientAddress", "client address",
                                   std::string(info.clientIp, strnlen(info.clientIp, sizeof info.clientIp))));
        fields.push_back(textField("subnetMask", "subnet mask",
                                   std::string(info.subnetMask, strnlen(info.subnetMask, sizeof info.subnetMask))));
        // The same record serves both outputs; options.json picks the format.
        printRecord(options.json, fields);
    }
    return finish(status);
}

int runBootstrapState(const Options &options, const std::vector<std::string> &args)
{
    // Only the exact lowercase words "on" and "off" are accepted; "ON" or a second argument is a
    // usage error.
    if (args.size() > 1 || (args.size() == 1 && args[0] != "on" && args[0] != "off")) {
        return badUsage("bootstrap state [on|off]");
    }
    QuarnStatus status = 0;
    uint8_t enabled = 0;
    if (args.empty()) {
        status = Quarnlib_IpmiBootstrapCredStateGet(&enabled);
    } else {
        // After a successful set, enabled holds what was asked, so the output echoes the new state
        // without reading it back.
        enabled = args[0] == "on" ? 1 : 0;
        status = Quarnlib_IpmiBootstrapCredStateSet(enabled);
    }
    if (status == 0 && options.json) {
        std::vector<Field> fields;
        fields.push_back(flagField("bootstrapEnabled", "credential bootstrapping", enabled != 0));
        printRecord(true, fields);
    } else if (status == 0) {
        std::printf("credential bootstrapping %s\n", enabled ? "enabled" : "disabled");
    }
    return finish(status);
}

// The password is shown only when asked for by name: it opens the BMC.
int runBootstrapAccount(const Options &, const std::vector<std::string> &args)
{
    const bool showPassword = args.size() == 1 && args[0] == "--show-password";
    if (!args.empty() && !showPassword) {
        return badUsage("bootstrap account [--show-password]");
    }
    char userName[17] = {};
    char password[17] = {};
    const QuarnStatus status = Quarnlib_IpmiBootstrapAccountCredGet(userName, password);
    if (status == 0) {
        std::printf("user: %s\n", userName);
        if (showPassword) {
            std::printf("password: %s\n", password);
        }
    }
    // The password buffer is wiped on success and failure alike, before the status is turned into
    // the result.
    explicit_bzero(password, sizeof password);
    return finish(status);
}

int runCertFingerprint(const Options &options, const std::vector<std::string> &args)
{
    if (!args.empty()) {
        return badUsage("cert-fingerprint");
    }
    // A SHA-256 digest is 32 bytes, and both output forms walk all of them.
    uint8_t fingerprint[32] = {};
    const QuarnStatus status = Quarnlib_IpmiCertFpGet(fingerprint);
    if (status == 0 && options.json) {
        // 64 lowercase hex digits with no separators.
        std::string hex;  // as --pin takes it
        for (const uint8_t byte : fingerprint) {
            char digits[3];
            // digits holds two hex digits and the terminator.
            std::snprintf(digits, sizeof digits, "%02x", byte);
            hex += digits;
        }
        std::vector<Field> fields;
        fields.push_back(textField("sha256", "SHA-256", hex));
        printRecord(true, fields);
    } else if (status == 0) {
        std::printf("SHA-256 ");
        for (size_t i = 0; i < sizeof fingerprint; ++i) {
            // Uppercase pairs joined by colons, so bytes 0xab, 0x01 print as "AB:01".
            std::printf(i == 0 ? "%02X" : ":%02X", fingerprint[i]);
        }
        std::printf("\n");
    }
    return finish(status);
}

const Command kCommands[] = {
    {"ipmi vendor", "", "the server vendor the BMC reports", runVendor, true},
    {"ipmi vusb", "", "the BMC's virtual USB NIC as the host sees it", runVusb, true},
    {"ipmi bootstrap state", "[on|off]", "read or switch credential bootstrapping", runBootstrapState, true},
    {"ipmi bootstrap account", "[--show-password]",
     "WARNING: creates a new account on the BMC; prints its user name (and password)", runBootstrapAccount},
    {"ipmi cert-fingerprint", "", "SHA-256 fingerprint of the BMC's TLS certificate", runCertFingerprint, true},
};

}  // namespace

std::span<const Command> ipmiCommands() { return kCommands; }

}  // namespace quarnctl
