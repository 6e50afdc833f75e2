// quarnctl's command table: each group of subcommands lives in its own file.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace quarnctl {

// Global options; the tool owns the VendorSpec record, as a DPU-side caller does.
struct Options {
    std::string url;
    std::string user;
    std::string password;  // never printed
    std::string token;     // never printed
    bool sessionToken = false;
    std::string dpuVendor;  // --dpu: the tool runs the DPU-side initialisation first
};

struct Command {
    const char *name;   // first word(s) after the options, e.g. "get" or "ipmi vendor"
    const char *usage;  // arguments and one line of help
    int (*run)(const Options &options, const std::vector<std::string> &args);
};

// Prints the library status message to stderr and returns the exit status (0 or 1).
int finish(unsigned status);

// Points vendorSpec at a record built from the options (URL and credentials).
// False when a record is already in place (init --keep, --dpu): it is kept.
bool installVendorSpec(const Options &options);

// Runs the command that the words name; usage on stderr and 1 when none does.
int runCommand(const Options &options, const std::vector<std::string> &words);

// --dpu: prepares the tool's record with the vendor's DPU initialisation, runs
// the command, and releases the record again.
int runWithDpuRecord(const Options &options, const std::vector<std::string> &words);

std::span<const Command> redfishReadCommands();
std::span<const Command> redfishWriteCommands();
std::span<const Command> ipmiCommands();
std::span<const Command> dpuCommands();
std::span<const Command> hostCommands();
std::span<const Command> lifecycleCommands();

}  // namespace quarnctl
