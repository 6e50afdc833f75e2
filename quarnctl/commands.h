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
};

struct Command {
    const char *name;   // first word(s) after the options, e.g. "get" or "ipmi vendor"
    const char *usage;  // arguments and one line of help
    int (*run)(const Options &options, const std::vector<std::string> &args);
};

// Prints the library status message to stderr and returns the exit status (0 or 1).
int finish(unsigned status);

// Points vendorSpec at a record built from the options (URL and credentials).
void installVendorSpec(const Options &options);

std::span<const Command> redfishReadCommands();
std::span<const Command> redfishWriteCommands();
std::span<const Command> ipmiCommands();
std::span<const Command> dpuCommands();

}  // namespace quarnctl
