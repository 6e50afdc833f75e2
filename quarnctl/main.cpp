// quarnctl: the library's operations from the command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "zezodovo.h"

namespace quarnctl {
namespace {

std::vector<std::span<const Command>> commandGroups()
{
    return {redfishReadCommands(), redfishWriteCommands(), ipmiCommands(), dpuCommands(), hostCommands(),
            lifecycleCommands()};
}

void usage(FILE *out)
{
    std::fprintf(out,
                 "usage: quarnctl [options] COMMAND [ARGS]\n\n"
                 "options:\n"
                 "  --url URL             BMC Redfish base URL (https://host[:port])\n"
                 "  --user NAME           BMC user name\n"
                 "  --password-file FILE  read the BMC password from FILE (or set QUARNCTL_PASSWORD)\n"
                 "  --token-file FILE     read a bearer token from FILE (or set QUARNCTL_TOKEN)\n"
                 "  --session-token       the token is a Redfish session token\n"
                 "  --dpu VENDOR          DPU side: initialise for the server vendor (Dell, HPE, Lenovo,\n"
                 "                        Fujitsu) first; the BMC URL is found unless --url is given\n"
                 "  -h, --help            this text\n\n"
                 "commands:\n");
    for (const auto &group : commandGroups()) {
        for (const Command &command : group) {
            std::fprintf(out, "  %s %s\n", command.name, command.usage);
        }
    }
}

std::string readSecretFile(const char *path)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "quarnctl: cannot read %s\n", path);
        std::exit(1);
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string secret = text.str();
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) {
        secret.pop_back();
    }
    return secret;
}

// Longest command name that the words start with ("ipmi bootstrap state" over "ipmi").
const Command *findCommand(const std::vector<std::string> &words, size_t &consumed)
{
    const Command *best = nullptr;
    size_t bestWords = 0;
    for (const auto &group : commandGroups()) {
        for (const Command &command : group) {
            std::istringstream nameWords(command.name);
            std::string word;
            size_t n = 0;
            bool matches = true;
            while (nameWords >> word) {
                if (n >= words.size() || words[n] != word) {
                    matches = false;
                    break;
                }
                ++n;
            }
            if (matches && n > bestWords) {
                best = &command;
                bestWords = n;
            }
        }
    }
    consumed = bestWords;
    return best;
}

}  // namespace

int finish(unsigned status)
{
    if (status != 0) {
        std::fprintf(stderr, "quarnctl: %s\n", Quarnlib_ReturnStatusToString(status));
        return 1;
    }
    return 0;
}

bool installVendorSpec(const Options &options)
{
    if (vendorSpec != nullptr) {
        return false;
    }
    auto *record = static_cast<VendorSpec *>(std::calloc(1, sizeof(VendorSpec)));
    if (record == nullptr) {
        std::exit(finish(3));
    }
    auto copy = [](const std::string &text) { return text.empty() ? nullptr : strdup(text.c_str()); };
    record->serverUrl = copy(options.url);
    record->userName = copy(options.user);
    record->password = copy(options.password);
    record->token = copy(options.token);
    record->tokenType = options.sessionToken ? 2 : 0;
    vendorSpec = record;
    return true;
}

int runCommand(const Options &options, const std::vector<std::string> &words)
{
    size_t consumed = 0;
    const Command *command = findCommand(words, consumed);
    if (command == nullptr) {
        usage(stderr);
        return 1;
    }
    const std::vector<std::string> args(words.begin() + static_cast<long>(consumed), words.end());
    return command->run(options, args);
}

}  // namespace quarnctl

int main(int argc, char **argv)
{
    using namespace quarnctl;
    Options options;
    if (const char *password = std::getenv("QUARNCTL_PASSWORD")) {
        options.password = password;
    }
    if (const char *token = std::getenv("QUARNCTL_TOKEN")) {
        options.token = token;
    }
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (!words.empty()) {
            words.push_back(arg);
        } else if (arg == "-h" || arg == "--help") {
            usage(stdout);
            return 0;
        } else if (arg == "--url" && hasValue) {
            options.url = argv[++i];
        } else if (arg == "--user" && hasValue) {
            options.user = argv[++i];
        } else if (arg == "--password-file" && hasValue) {
            options.password = readSecretFile(argv[++i]);
        } else if (arg == "--token-file" && hasValue) {
            options.token = readSecretFile(argv[++i]);
        } else if (arg == "--dpu" && hasValue) {
            options.dpuVendor = argv[++i];
        } else if (arg == "--session-token") {
            options.sessionToken = true;
        } else if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr, "quarnctl: unknown or incomplete option %s\n\n", arg.c_str());
            usage(stderr);
            return 1;
        } else {
            words.push_back(arg);
        }
    }
    return options.dpuVendor.empty() ? runCommand(options, words) : runWithDpuRecord(options, words);
}
