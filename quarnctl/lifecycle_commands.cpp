// SPDX-License-Identifier: Apache-2.0
// The two ways into the library: `init` on the host (Quarnlib_Init and
// Quarnlib_Cleanup around the invocation) and --dpu, the DPU-side
// initialisation into a record the tool owns.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "zezodovo.h"

namespace quarnctl {
namespace {

constexpr size_t kUrlSize = 256;
// The tokenType value that marks a session token: printRecord names it as such and
// releaseDpuRecord ends the session only for it.
constexpr int32_t kSessionToken = 2;

const char *shownText(const char *text) { return text != nullptr ? text : "(none)"; }

// Who the library found; never the credentials.
void printRecord(const char *heading)
{
    std::printf("%s\n", heading);
    std::printf("  vendor id:   %u\n", vendorSpec->vendorId);
    if (vendorSpec->vendorName != nullptr) {
        std::printf("  vendor name: %s\n", vendorSpec->vendorName);
    }
    std::printf("  BMC URL:     %s\n", shownText(vendorSpec->serverUrl));
    std::printf("  OEM path:    %s\n", shownText(vendorSpec->oemPath));
    if (vendorSpec->oemName != nullptr) {
        std::printf("  OEM name:    %s\n", vendorSpec->oemName);
    }
    if (uint8_t holders = 0; Quarnlib_HolderCountRead(&holders) == 0) {
        std::printf("  holders on this host: %u\n", holders);
    }
    std::printf("  credentials: %s\n", vendorSpec->token != nullptr
                                           ? (vendorSpec->tokenType == kSessionToken ? "session token" : "token")
                                           : "user name and password");
    // Flushed so this record comes out before any output of a command that runs afterwards.
    std::fflush(stdout);
}

int cleanUp()
{
    const QuarnStatus status = Quarnlib_Cleanup();
    // Success goes to stdout plainly, failure to stderr with the "quarnctl: " prefix; either way
    // the result is 0 or 1.
    std::fprintf(status == 0 ? stdout : stderr, "%sQuarnlib_Cleanup: %s\n", status == 0 ? "" : "quarnctl: ",
                 Quarnlib_ReturnStatusToString(status));
    return status == 0 ? 0 : 1;
}

// init [--keep [COMMAND ARGS...]]: without --keep the library is let go at once.
int runInit(const Options &options, const std::vector<std::string> &args)
{
    const bool keep = !args.empty() && args[0] == "--keep";
    if (!args.empty() && !keep) {
        return usageError("init [--keep [COMMAND [ARGS]]]");
    }
    const QuarnStatus status = Quarnlib_Init();
    if (status != 0) {
        std::fprintf(stderr, "quarnctl: Quarnlib_Init: %s\n", Quarnlib_ReturnStatusToString(status));
        // Init failed, so there is nothing to clean up and the function returns at once.
        return finish(status);
    }
    printRecord("Quarnlib_Init: Success");
    int result = 0;
    // "--keep" alone only initialises and cleans up; anything after it is run as a command while
    // the library is held.
    if (keep && args.size() > 1) {
        const std::vector<std::string> words(args.begin() + 1, args.end());
        result = runCommand(options, words);
        std::fflush(stdout);
    }
    const int cleanupResult = cleanUp();
    // A failing command's result takes priority over the clean-up's.
    return result != 0 ? result : cleanupResult;
}

struct DpuVendor {
    const char *name;  // as the library's address resolution names the vendor
    const char *alias;
    QuarnStatus (*initialise)(void);
};

constexpr DpuVendor kDpuVendors[] = {
    {"Dell", "dell", Quarnlib_Init_DPU_Dell},
    {"HPE", "hpe", Quarnlib_Init_DPU_HPE},
    {"Lenovo", "lenovo", Quarnlib_Init_DPU_Lenovo},
    {"ts_fujitsu", "fujitsu", Quarnlib_Init_DPU_Fujitsu},
};

const DpuVendor *findDpuVendor(const std::string &name)
{
    for (const DpuVendor &vendor : kDpuVendors) {
        // Matching ignores case and accepts either the name or the alias, so "FUJITSU" and
        // "ts_fujitsu" both find the last entry.
        if (strcasecmp(name.c_str(), vendor.name) == 0 || strcasecmp(name.c_str(), vendor.alias) == 0) {
            return &vendor;
        }
    }
    return nullptr;
}

// Ends a session the initialisation opened, then frees the record, as the
// library's own clean-up does on the host.
QuarnStatus releaseDpuRecord(VendorSpec *record)
{
    QuarnStatus status = 0;
    // The token is freed and set to null first; the null also keeps the loop below from freeing it
    // a second time.
    if (record->sessionId != nullptr && record->tokenType == kSessionToken) {
        // The deletion authenticates with user name and password.
        std::free(record->token);
        record->token = nullptr;
        status = Quarnlib_BMCDeleteSession(record->sessionId);
        std::fprintf(stderr, "quarnctl: session %s deleted: %s\n", record->sessionId,
                     Quarnlib_ReturnStatusToString(status));
    }
    // calloc zeroed the record, so fields the initialisation never set are null here and freeing
    // them does nothing.
    for (char *field : {record->serverUrl, record->oemPath, record->userName, record->password, record->token,
                        record->vendorName, record->oemName, record->sessionId}) {
        std::free(field);
    }
    std::free(record);
    // The global must not keep pointing at the freed record.
    vendorSpec = nullptr;
    return status;
}

}  // namespace

int runWithDpuRecord(const Options &options, const std::vector<std::string> &words)
{
    // init manages a host-side record of its own, so it cannot run inside the one built here.
    if (!words.empty() && words[0] == "init") {
        std::fprintf(stderr, "quarnctl: init is the host side; it does not go with --dpu\n");
        return usageError("--dpu VENDOR COMMAND [ARGS]");
    }
    const DpuVendor *vendor = findDpuVendor(options.dpuVendor);
    if (vendor == nullptr) {
        std::fprintf(stderr, "quarnctl: unknown DPU vendor %s (Dell, HPE, Lenovo or Fujitsu)\n",
                     options.dpuVendor.c_str());
        return usageError("--dpu VENDOR COMMAND [ARGS]");
    }
    std::string url = options.url;
    // An explicit URL wins; otherwise it is looked up under the vendor's library name, not under
    // the alias the user may have typed.
    if (url.empty()) {
        char found[kUrlSize] = {};
        if (const QuarnStatus status = Quarnlib_DpuGetBmcServerUrl(found, vendor->name); status != 0) {
            std::fprintf(stderr, "quarnctl: no BMC URL for %s\n", vendor->name);
            return finish(status);
        }
        url = found;
    }
    // The certificate is checked before any record is allocated, so a refusal has nothing to
    // release.
    if (const int refused = pinCertificate(options, url); refused != 0) {
        return refused;
    }
    auto *record = static_cast<VendorSpec *>(std::calloc(1, sizeof(VendorSpec)));
    if (record == nullptr || (record->serverUrl = strdup(url.c_str())) == nullptr) {
        std::free(record);
        return finish(3);
    }
    // The global points at the record before the initialiser runs, and releaseDpuRecord clears it
    // again on both paths below.
    vendorSpec = record;
    const QuarnStatus status = vendor->initialise();
    if (status != 0) {
        std::fprintf(stderr, "quarnctl: DPU-side initialisation for %s at %s failed\n", vendor->name, url.c_str());
        releaseDpuRecord(record);
        return finish(status);
    }
    std::fprintf(stderr, "quarnctl: DPU side for %s: BMC %s, vendor id %u, OEM path %s\n", vendor->name,
                 record->serverUrl, record->vendorId, shownText(record->oemPath));
    const int result = runCommand(options, words);
    std::fflush(stdout);
    const QuarnStatus released = releaseDpuRecord(record);
    // The command's own failure is reported first; a clean command still fails with 1 if releasing
    // the record failed.
    return result != 0 ? result : (released == 0 ? 0 : 1);
}

namespace {

const Command kCommands[] = {
    {"init", "[--keep [COMMAND [ARGS]]]",
     "host side: Quarnlib_Init, show the BMC found, then Quarnlib_Cleanup; with --keep,\n"
     "the command runs first on the initialised library. WARNING: changes host-wide state\n"
     "(holder count, firewall client, BMC credentials and accounts)",
     runInit},
};

}  // namespace

std::span<const Command> lifecycleCommands() { return kCommands; }

}  // namespace quarnctl
