// SPDX-License-Identifier: Apache-2.0
// The host platform's reads (the BMC's network path, identity) and the key
// cache, for operators.
#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "output.h"
#include "zezodovo.h"

namespace quarnctl {
namespace {

// Size of every name buffer handed to the library; bmcNic and tvknic take arrays of exactly this
// size by reference, so sizeof inside them is this value.
constexpr size_t kNameSize = 64;
// Size of the buffer that Quarnlib_GetIPv6AddrFromTvknic writes its address text into.
constexpr size_t kIpv6Size = 135;
// The key cache gives back at most this many bytes of a value.
constexpr uint32_t kValueLimit = 64;

// The usage texts here already start with "host" or "keycache", so no prefix is added.
int badUsage(const char *text) { return usageError(text); }

// One name as a line, or as {"<key>": name} with --json.
int printName(const Options &options, QuarnStatus status, const char *key, const char *name)
{
    // On failure nothing is printed here; finish turns the status into the result.
    if (status == 0 && options.json) {
        std::vector<Field> fields;
        fields.push_back(textField(key, key, name));
        printRecord(true, fields);
    } else if (status == 0) {
        std::printf("%s\n", name);
    }
    return finish(status);
}

// The chain's earlier links, found as the library would when not named.
QuarnStatus bmcNic(const std::vector<std::string> &args, char (&nic)[kNameSize])
{
    // A named NIC is copied as given, cut to 63 characters plus terminator by snprintf.
    if (!args.empty()) {
        std::snprintf(nic, sizeof nic, "%s", args[0].c_str());
        return 0;
    }
    return Quarnlib_GetBmcNicName(nic);
}

QuarnStatus tvknic(const std::vector<std::string> &args, char (&name)[kNameSize])
{
    // A given argument is taken as the kernel NIC itself, not as an uplink, so the lookup below is
    // skipped.
    if (!args.empty()) {
        std::snprintf(name, sizeof name, "%s", args[0].c_str());
        return 0;
    }
    char nic[kNameSize] = {};
    const QuarnStatus status = Quarnlib_GetBmcNicName(nic);
    // Two lookups in order, BMC NIC then its kernel NIC; the first failing status is returned and
    // name stays empty.
    return status == 0 ? Quarnlib_GetBmcTvkNicName(nic, name) : status;
}

int runBmcNic(const Options &options, const std::vector<std::string> &args)
{
    if (!args.empty()) {
        return badUsage("host bmc-nic");
    }
    char nic[kNameSize] = {};
    return printName(options, Quarnlib_GetBmcNicName(nic), "bmcNic", nic);
}

int runTvknic(const Options &options, const std::vector<std::string> &args)
{
    if (args.size() > 1) {
        return badUsage("host tvknic [UPLINK]");
    }
    char nic[kNameSize] = {};
    char name[kNameSize] = {};
    // Here the optional argument is the uplink, so it replaces only the first link of the chain.
    QuarnStatus status = bmcNic(args, nic);
    if (status == 0) {
        status = Quarnlib_GetBmcTvkNicName(nic, name);
    }
    return printName(options, status, "tvknic", name);
}

int runPortgroup(const Options &options, const std::vector<std::string> &args)
{
    if (args.size() > 1) {
        return badUsage("host portgroup [NIC]");
    }
    char nic[kNameSize] = {};
    char portgroup[kNameSize] = {};
    QuarnStatus status = bmcNic(args, nic);
    if (status == 0) {
        status = Quarnlib_GetBmcPGName(nic, portgroup);
    }
    return printName(options, status, "portgroup", portgroup);
}

int runIpv6(const Options &options, const std::vector<std::string> &args)
{
    if (args.size() > 1) {
        return badUsage("host ipv6 [TVKNIC]");
    }
    char name[kNameSize] = {};
    char address[kIpv6Size] = {};
    QuarnStatus status = tvknic(args, name);
    if (status == 0) {
        status = Quarnlib_GetIPv6AddrFromTvknic(name, address);
    }
    return printName(options, status, "ipv6", address);
}

int runIpv4(const Options &options, const std::vector<std::string> &args)
{
    if (!args.empty()) {
        return badUsage("host ipv4");
    }
    uint32_t address = 0;
    const QuarnStatus status = Quarnlib_GetBMCTvknicIpv4(&address);
    // text stays empty on failure, and printName prints nothing then.
    char text[INET_ADDRSTRLEN] = {};
    if (status == 0) {
        // The kernel's four bytes, in network order.
        inet_ntop(AF_INET, &address, text, sizeof text);
    }
    return printName(options, status, "ipv4", text);
}

int runSerial(const Options &options, const std::vector<std::string> &args)
{
    if (!args.empty()) {
        return badUsage("host serial");
    }
    char serial[kNameSize] = {};
    return printName(options, Quarnlib_DpuGetSerialNumber(serial), "serialNumber", serial);
}

int runDpuVendor(const Options &options, const std::vector<std::string> &args)
{
    if (!args.empty()) {
        return badUsage("host dpu-vendor");
    }
    char vendor[kNameSize] = {};
    return printName(options, Quarnlib_DpuVendorNameGetFromBios(vendor), "dpuVendor", vendor);
}

// ---- key cache ----

struct FreeDeleter {
    void operator()(char *text) const { std::free(text); }
};

// Printable bytes as they are, the others as \xNN, so a value cannot steer the terminal.
std::string shown(const char *value)
{
    std::string text;
    for (const char *c = value; *c != '\0'; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        // Backslash is escaped too, so a literal "\x41" in a value cannot be mistaken for an
        // escaped byte; a tab comes out as "\x09" and a backslash as "\x5c".
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            text += *c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
        }
    }
    return text;
}

int runKeyGet(const Options &options, const std::vector<std::string> &args)
{
    const char *usageText = "keycache get KEY [--show-value]";
    // With no arguments both tests fail and usage is reported, so args[0] always exists past this
    // check; "KEY --other" is also refused.
    const bool showValue = args.size() == 2 && args[1] == "--show-value";
    if (args.size() != 1 && !showValue) {
        return badUsage(usageText);
    }
    char *raw = nullptr;
    uint32_t length = 0;
    // kValueLimit caps how much of the value the library hands back; length is printed as the
    // library reports it.
    const QuarnStatus status = Quarnlib_BMCKeyCacheGetPassword(args[0].c_str(), kValueLimit, &raw, &length);
    // The buffer is owned, and freed with free on return, only when the call succeeded, so a
    // failure never frees whatever raw holds.
    const std::unique_ptr<char, FreeDeleter> value(status == 0 ? raw : nullptr);
    if (status != 0) {
        return finish(status);
    }
    if (options.json) {
        std::vector<Field> fields;
        fields.push_back(textField("key", "key", args[0]));
        fields.push_back(numberField("length", "length", length));
        if (showValue) {
            fields.push_back(textField("value", "value", shown(value.get())));
        }
        printRecord(true, fields);
    } else if (showValue) {
        std::printf("%s\n", shown(value.get()).c_str());
    } else {
        std::printf("%s: %u bytes (add --show-value to print it)\n", args[0].c_str(), length);
    }
    return 0;
}

// The value is the exact bytes of the file (or of stdin), never a command-line word.
bool readValue(const char *path, std::string &value)
{
    // No path or "-" reads standard input, which is not closed afterwards since it was not opened
    // here.
    const bool fromStdin = path == nullptr || std::strcmp(path, "-") == 0;
    FILE *in = fromStdin ? stdin : std::fopen(path, "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "quarnctl: cannot read %s\n", path);
        return false;
    }
    constexpr size_t kReadLimit = 4096;
    char chunk[512];
    size_t got = 0;
    // Reading stops once more than 4096 bytes are held, so at most 4096 + 511 bytes are read
    // before the value is rejected; exactly 4096 bytes followed by end of input is accepted.
    while (value.size() <= kReadLimit && (got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
        value.append(chunk, got);
    }
    if (!fromStdin) {
        std::fclose(in);
    }
    if (value.size() > kReadLimit) {
        std::fprintf(stderr, "quarnctl: the value is longer than %zu bytes\n", kReadLimit);
        return false;
    }
    return true;
}

int runKeyStore(const Options &, const std::vector<std::string> &args)
{
    if (args.empty() || args.size() > 2) {
        return badUsage("keycache store KEY [FILE|-]   (the value is FILE's or stdin's bytes, exactly)");
    }
    std::string value;
    if (!readValue(args.size() == 2 ? args[1].c_str() : nullptr, value)) {
        // A read failure has already printed its reason, so only the failure code remains.
        return 1;
    }
    const QuarnStatus status =
        Quarnlib_BMCKeyCacheStorePassword(args[0].c_str(), static_cast<uint32_t>(value.size()), value.data());
    // The secret does not linger in our memory.
    std::fill(value.begin(), value.end(), '\0');
    if (status == 0) {
        std::printf("%s stored\n", args[0].c_str());
    }
    return finish(status);
}

int runKeyRemove(const Options &, const std::vector<std::string> &args)
{
    if (args.size() != 1) {
        return badUsage("keycache remove KEY");
    }
    const QuarnStatus status = Quarnlib_BMCKeyCacheRemovePassword(args[0].c_str());
    if (status == 0) {
        std::printf("%s removed\n", args[0].c_str());
    }
    return finish(status);
}

const Command kCommands[] = {
    {"host bmc-nic", "", "the physical NIC that links to the BMC", runBmcNic, true},
    {"host tvknic", "[UPLINK]", "the kernel NIC on that uplink (default: the BMC NIC)", runTvknic, true},
    {"host portgroup", "[NIC]", "the port group of the kernel NIC on the BMC NIC", runPortgroup, true},
    {"host ipv6", "[TVKNIC]", "the kernel NIC's DHCP IPv6 address", runIpv6, true},
    {"host ipv4", "", "the IPv4 address of the kernel NIC on the BMC NIC", runIpv4, true},
    {"host serial", "", "the serial number the platform reports", runSerial, true},
    {"host dpu-vendor", "", "the server vendor from the BIOS's SKU number", runDpuVendor, true},
    {"keycache get", "KEY [--show-value]", "a key's length; its value only with --show-value", runKeyGet, true},
    {"keycache store", "KEY [FILE|-]", "store FILE's (or stdin's) bytes, exactly, as the value", runKeyStore},
    {"keycache remove", "KEY", "remove the key", runKeyRemove},
};

}  // namespace

// The span covers the static table, so it stays valid for the whole run.
std::span<const Command> hostCommands() { return kCommands; }

}  // namespace quarnctl
