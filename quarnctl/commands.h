// SPDX-License-Identifier: Apache-2.0
// quarnctl's command table: each group of subcommands lives in its own file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zezodovo.h"

namespace quarnctl {

// Global options; the tool owns the VendorSpec record, as a DPU-side caller does.
struct Options {
    std::string url;
    std::string user;
    std::string password;  // never printed
    std::string token;     // never printed
    bool sessionToken = false;
    std::string dpuVendor;  // --dpu: the tool runs the DPU-side initialisation first
    bool json = false;      // --json: read commands print one JSON object
    std::string pin;        // --pin: the certificate's SHA-256, 64 lower-case hex digits
};

struct Command {
    const char *name;  // first word(s) after the options, e.g. "get" or "ipmi vendor"
    const char *args;  // its arguments, as in a usage line
    const char *help;  // what it does, one line (more lines indented by the printer)
    int (*run)(const Options &options, const std::vector<std::string> &args);
    bool readsJson = false;  // a read command: --json applies
};

// Prints why the status is a failure on stderr and returns the exit code.
int finish(QuarnStatus status);
// The same for a command about one named thing ("DPU dpu0", "task 12"): when
// it is not found, the message names it.
int finishAbout(const std::string &subject, QuarnStatus status);

// Why a BMC base URL cannot be used (no scheme, a path after the host); "" when it can.
std::string bmcUrlProblem(const std::string &url);

// "usage: quarnctl [options] TEXT" on stderr; returns the usage exit code.
int usageError(const std::string &text);

// Whole seconds from 1 to most, as an option's value; false for anything else.
bool parseSeconds(const std::string &text, long most, long &seconds);

// A secret from a file, or from stdin for "-", without its trailing newline.
bool readSecretFile(const std::string &path, std::string &secret);

// Points vendorSpec at a record built from the options (URL and credentials).
// False when a record is already in place (init --keep, --dpu): it is kept.
bool installVendorSpec(const Options &options);

// With --pin, pins the certificate of the BMC at url before any request;
// the exit code of a refusal, else 0.
int pinCertificate(const Options &options, const std::string &url);

// Runs the command that the words name; "unknown command" when none does.
int runCommand(const Options &options, const std::vector<std::string> &words);

// --dpu: prepares the tool's record with the vendor's DPU initialisation, runs
// the command, and releases the record again.
int runWithDpuRecord(const Options &options, const std::vector<std::string> &words);

// Who the BMC is: the service root's Vendor, else the manager's or the first
// system's Manufacturer; vendorId 0 for a generic Redfish service.
struct BmcIdentity {
    std::string vendor;
    std::string oem;
    uint32_t vendorId = 0;
};
QuarnStatus identifyBmc(BmcIdentity &identity);
// The same from one read of the service root, which the library keeps for
// the calls that follow; the OEM name is the first system's when the root has none.
QuarnStatus identifyBmcByRoot(BmcIdentity &identity);

std::span<const Command> redfishReadCommands();
std::span<const Command> redfishWriteCommands();
std::span<const Command> ipmiCommands();
std::span<const Command> dpuCommands();
std::span<const Command> hostCommands();
std::span<const Command> lifecycleCommands();

}  // namespace quarnctl
