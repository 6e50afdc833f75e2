// SPDX-License-Identifier: Apache-2.0
// quarnctl: the library's operations from the command line.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "exit_codes.h"
#include "zezodovo.h"

namespace quarnctl {
namespace {

// Upper bound for --timeout, passed to parseSeconds in main; 86400 s is one day.
constexpr long kMaxTimeoutSeconds = 86400;

// Every command table, in the order usage lists them; findCommand searches these same groups, so a
// command can only be run when its table is listed here.
std::vector<std::span<const Command>> commandGroups()
{
    return {redfishReadCommands(), redfishWriteCommands(), ipmiCommands(), dpuCommands(), hostCommands(),
            lifecycleCommands()};
}

// Help form of a command: the name, then its argument text after a space when it has any, then "
// [--json]" for commands with JSON output; e.g. name "task" with args "ID" gives "task ID
// [--json]", and "vendor" with empty args gives "vendor [--json]".
std::string synopsis(const Command &command)
{
    return std::string(command.name) + (command.args[0] != '\0' ? " " : "") + command.args +
           (command.readsJson ? " [--json]" : "");
}

void usage(FILE *out)
{
    std::fprintf(out,
                 "usage: quarnctl [options] COMMAND [ARGS]\n"
                 "       quarnctl COMMAND --help\n\n"
                 "options:\n"
                 "  --url URL             BMC Redfish base URL, https://host[:port]\n"
                 "                        (default: $QUARNCTL_URL; with --dpu or init: found as the library finds it)\n"
                 "  --user NAME           BMC user name (default: $QUARNCTL_USER)\n"
                 "  --password-file FILE  read the BMC password from FILE, - for stdin (default: $QUARNCTL_PASSWORD)\n"
                 "  --token-file FILE     read a bearer token from FILE, - for stdin (default: $QUARNCTL_TOKEN)\n"
                 "  --session-token       the token is a Redfish session token\n"
                 "  --dpu VENDOR          DPU side: initialise for the server vendor (Dell, HPE, Lenovo,\n"
                 "                        Fujitsu) first; the BMC URL is found unless --url is given\n"
                 "  --insecure            do not verify the BMC's certificate (the default: BMCs present\n"
                 "                        self-signed certificates)\n"
                 "  --pin SHA256          accept only the BMC certificate with this SHA-256 fingerprint\n"
                 "                        (64 hex digits, colons allowed); needs an https URL, not with init\n"
                 "  --timeout SECONDS     give up on the whole command after SECONDS, exit 6 (default: no\n"
                 "                        limit of its own; each Redfish request waits at most 60 s)\n"
                 "  --json                read commands print one JSON object\n"
                 "  -v, --verbose         show the library's log lines on stderr as they happen\n"
                 "  --version             the version\n"
                 "  -h, --help            this text\n\n"
                 "commands:\n");
    // A synopsis too long for the column puts its help on the next line.
    constexpr size_t kColumn = 38;
    for (const auto &group : commandGroups()) {
        for (const Command &command : group) {
            const std::string head = synopsis(command);
            std::string help = command.help;
            // Each further line of a multi-line help text is indented by kColumn + 4 = 42 spaces
            // (two before the synopsis, the 38-wide column, two before the help), so it lines up
            // under the first help line.
            for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
                help.insert(at + 1, kColumn + 4, ' ');
            }
            // A synopsis wider than 38 characters gets a line of its own, and its help follows on
            // the next line after an empty padded column.
            if (head.size() > kColumn) {
                std::fprintf(out, "  %s\n  %-*s  %s\n", head.c_str(), static_cast<int>(kColumn), "", help.c_str());
            } else {
                std::fprintf(out, "  %-*s  %s\n", static_cast<int>(kColumn), head.c_str(), help.c_str());
            }
        }
    }
    std::fprintf(out,
                 "\nRedfish paths: the path syntax (/Systems, /Systems[0], /Systems[Id=dpu0]/BootProgress,\n"
                 "an action as /Systems[0]/Actions/#ComputerSystem.Reset) or a plain URI (/redfish/v1/Systems/1,\n"
                 "read in one GET).\n\n"
                 "warnings: 'ipmi bootstrap account' creates an account on the BMC; 'init' changes host-wide\n"
                 "state (holder count, firewall client, BMC credentials).\n\n"
                 "exit status: 0 ok, 1 other failure, 2 usage error, 3 authentication refused (HTTP 401/403),\n"
                 "4 connection refused or BMC unreachable, 5 TLS failure or not the pinned certificate,\n"
                 "6 time-out, 7 not found (HTTP 404, or a path step that does not resolve), 8 other BMC error\n"
                 "(HTTP status and the BMC's message shown), 9 invalid JSON argument.\n");
}

void printVersion()
{
    // The loaded library's version: the tool ships with it, not apart from it.
    std::printf("quarnctl %s\n", Quarnlib_Version());
}

// 64 hex digits, colons between bytes allowed; lower case.
bool normalisedFingerprint(const std::string &given, std::string &fingerprint)
{
    // A colon is skipped wherever it stands, so "ab:cd" and "abcd" give the same digits; any other
    // non-hex character rejects the whole value.
    for (const char c : given) {
        if (c == ':') {
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
        fingerprint += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Only the number of hex digits is checked: 32 bytes written as 64 digits, with or without
    // colons.
    return fingerprint.size() == 64;
}

// Longest command name that the words start with ("ipmi bootstrap state" over "ipmi").
const Command *findCommand(const std::vector<std::string> &words, size_t &consumed)
{
    // The match with the most words wins; on a tie the command listed first stays, since only a
    // strictly larger count replaces it, and a name with no words never wins because 0 is not
    // above bestWords.
    const Command *best = nullptr;
    size_t bestWords = 0;
    for (const auto &group : commandGroups()) {
        for (const Command &command : group) {
            std::istringstream nameWords(command.name);
            std::string word;
            size_t n = 0;
            bool matches = true;
            // Every word of the command name must equal the typed word at the same position, and
            // words beyond the name are left over as arguments: "ipmi bootstrap state x" matches
            // "ipmi" (1) and "ipmi bootstrap state" (3), so consumed is 3 and "x" is an argument.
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
    // When nothing matched, consumed is 0 and the result is nullptr.
    consumed = bestWords;
    return best;
}

// Log handler for --verbose: trailing newlines and spaces are cut, so each library line ends in
// exactly one newline on stderr.
void printLogLine(const char *line, void *)
{
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

// --timeout: the whole command ends here when it runs out, whatever it waits for.
void startWatchdog(long seconds)
{
    // The thread is detached so nothing joins it; when the sleep ends, _exit ends the process at
    // once, without destructors or atexit handlers, whatever the main thread is blocked in.
    std::thread([seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        // Text already waiting on stderr is written out before the time-out notice.
        std::fflush(stderr);
        std::fprintf(stderr, "\nquarnctl: timed out after %ld s (--timeout)\n", seconds);
        _exit(kExitTimedOut);
    }).detach();
}

}  // namespace

// Accepts only a whole decimal number from 1 to most with nothing after it: "30" passes, while
// "0", "30s" and "" fail; a value too big for long comes back from strtol as LONG_MAX and fails
// the range check.
bool parseSeconds(const std::string &text, long most, long &seconds)
{
    char *end = nullptr;
    seconds = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && seconds >= 1 && seconds <= most;
}

// finishAbout with no subject.
int finish(QuarnStatus status) { return finishAbout("", status); }

int finishAbout(const std::string &subject, QuarnStatus status)
{
    // A successful status is classified with an empty exchange, any other status together with the
    // library's last exchange, which yields both the exit code and the message.
    const Verdict verdict = classify(status, status == 0 ? Exchange{} : lastExchange());
    if (verdict.exitCode != kExitOk) {
        // The subject is shown only for a not-found verdict, e.g. "quarnctl: task 42: " before the
        // message; other failures print the message alone.
        const bool named = !subject.empty() && verdict.exitCode == kExitNotFound;
        std::fprintf(stderr, "quarnctl: %s%s\n", named ? (subject + ": ").c_str() : "", verdict.message.c_str());
    }
    return verdict.exitCode;
}

// Reads the whole file, or stdin for "-", into secret; only trailing CR and LF are removed, so
// spaces stay part of the secret, and an empty file gives an empty secret and still succeeds.
bool readSecretFile(const std::string &path, std::string &secret)
{
    std::istream *in = &std::cin;
    std::ifstream file;
    if (path != "-") {
        file.open(path);
        in = &file;
    }
    // A file that cannot be opened fails here; stdin passes unless its stream is already in a
    // failed state.
    if (!*in) {
        std::fprintf(stderr, "quarnctl: cannot read %s\n", path.c_str());
        return false;
    }
    secret.assign(std::istreambuf_iterator<char>(*in), std::istreambuf_iterator<char>());
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) {
        secret.pop_back();
    }
    return true;
}

int usageError(const std::string &text)
{
    std::fprintf(stderr, "usage: quarnctl [options] %s\n", text.c_str());
    return kExitUsage;
}

// Builds the library's connection record from the options; when a record is already installed it
// is left alone and false is returned, so the first installation wins.
bool installVendorSpec(const Options &options)
{
    if (vendorSpec != nullptr) {
        return false;
    }
    // calloc zeroes the record, so each field not set below stays null or 0.
    auto *record = static_cast<VendorSpec *>(std::calloc(1, sizeof(VendorSpec)));
    if (record == nullptr) {
        std::exit(finish(3));
    }
    // An empty option becomes a null pointer rather than an empty C string.
    auto copy = [](const std::string &text) { return text.empty() ? nullptr : strdup(text.c_str()); };
    record->serverUrl = copy(options.url);
    record->userName = copy(options.user);
    record->password = copy(options.password);
    record->token = copy(options.token);
    // tokenType is 2 with --session-token and 0 otherwise.
    record->tokenType = options.sessionToken ? 2 : 0;
    vendorSpec = record;
    return true;
}

// Returns kExitOk when no pin is set or the library accepts it; otherwise prints why on stderr and
// returns the usage exit code.
int pinCertificate(const Options &options, const std::string &url)
{
    if (options.pin.empty()) {
        return kExitOk;
    }
    // A pin on plain HTTP would check nothing.
    if (url.rfind("https://", 0) != 0) {
        std::fprintf(stderr, "quarnctl: --pin needs an https:// BMC URL, not '%s'\n", url.c_str());
        return kExitUsage;
    }
    if (Quarnlib_RedfishPinCertificate(url.c_str(), options.pin.c_str()) != QUARN_STATUS_SUCCESS) {
        std::fprintf(stderr, "quarnctl: --pin: cannot pin a certificate for '%s'\n", url.c_str());
        return kExitUsage;
    }
    return kExitOk;
}

// Finds the longest matching command, takes the remaining words as its arguments and calls its run
// function with a copy of the options.
int runCommand(const Options &options, const std::vector<std::string> &words)
{
    size_t consumed = 0;
    const Command *command = findCommand(words, consumed);
    if (command == nullptr) {
        // No words at all prints the full help on stderr; unknown words are reported by their
        // first word only.
        if (words.empty()) {
            usage(stderr);
            return kExitUsage;
        }
        std::fprintf(stderr, "quarnctl: unknown command '%s' (quarnctl --help lists them)\n", words[0].c_str());
        return kExitUsage;
    }
    Options commandOptions = options;
    std::vector<std::string> args;
    // After the command name, --help or -h anywhere prints that command's help on stdout and exits
    // 0, and --json anywhere turns on JSON for this run only; all other words become arguments in
    // their given order.
    for (auto word = words.begin() + static_cast<long>(consumed); word != words.end(); ++word) {
        if (*word == "--help" || *word == "-h") {
            std::printf("usage: quarnctl [options] %s\n  %s\n", synopsis(*command).c_str(), command->help);
            return kExitOk;
        }
        if (*word == "--json") {
            commandOptions.json = true;
        } else {
            args.push_back(*word);
        }
    }
    // JSON asked for before or after the command name is refused for a command without JSON
    // output.
    if (commandOptions.json && !command->readsJson) {
        std::fprintf(stderr, "quarnctl: %s has no --json output\n", command->name);
        return kExitUsage;
    }
    return command->run(commandOptions, args);
}

}  // namespace quarnctl

int main(int argc, char **argv)
{
    using namespace quarnctl;
    // Environment variables set the defaults first, so the options parsed below override them.
    Options options;
    for (const auto &[name, field] :
         {std::pair{"QUARNCTL_URL", &options.url}, std::pair{"QUARNCTL_USER", &options.user},
          std::pair{"QUARNCTL_PASSWORD", &options.password}, std::pair{"QUARNCTL_TOKEN", &options.token}}) {
        if (const char *value = std::getenv(name)) {
            *field = value;
        }
    }
    bool insecure = false;
    // Names where the URL came from, for the message on a bad URL.
    const char *urlSource = "QUARNCTL_URL";
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool takesValue = arg == "--url" || arg == "--user" || arg == "--password-file" ||
                                arg == "--token-file" || arg == "--dpu" || arg == "--timeout" || arg == "--pin";
        // Once the first command word is seen, every later argument, options included, belongs to
        // the command and goes to runCommand unparsed.
        if (!words.empty()) {
            words.push_back(arg);
            continue;
        }
        // An option that takes a value fails when it is the last argument; otherwise the next
        // argument is its value even if it starts with "-".
        if (takesValue && i + 1 >= argc) {
            std::fprintf(stderr, "quarnctl: %s needs a value\n", arg.c_str());
            return kExitUsage;
        }
        const std::string value = takesValue ? argv[++i] : "";
        long seconds = 0;
        if (arg == "-h" || arg == "--help") {
            usage(stdout);
            return kExitOk;
        } else if (arg == "--version") {
            printVersion();
            return kExitOk;
        } else if (arg == "--url") {
            options.url = value;
            urlSource = "--url";
        } else if (arg == "--user") {
            options.user = value;
        } else if (arg == "--password-file") {
            if (!readSecretFile(value, options.password)) {
                return kExitUsage;
            }
        } else if (arg == "--token-file") {
            if (!readSecretFile(value, options.token)) {
                return kExitUsage;
            }
        } else if (arg == "--dpu") {
            options.dpuVendor = value;
        } else if (arg == "--timeout") {
            if (!parseSeconds(value, kMaxTimeoutSeconds, seconds)) {
                std::fprintf(stderr, "quarnctl: --timeout takes whole seconds from 1 to %ld\n", kMaxTimeoutSeconds);
                return kExitUsage;
            }
            // The watchdog starts while parsing, so the limit counts from here and covers
            // everything that follows.
            startWatchdog(seconds);
        } else if (arg == "--pin") {
            if (!normalisedFingerprint(value, options.pin)) {
                std::fprintf(stderr, "quarnctl: --pin takes a SHA-256 fingerprint: 64 hex digits, colons allowed\n");
                return kExitUsage;
            }
        } else if (arg == "--insecure") {
            insecure = true;
        } else if (arg == "--session-token") {
            options.sessionToken = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "-v" || arg == "--verbose") {
            Quarnlib_SetLogHandler(printLogLine, nullptr);
        } else if (arg.rfind("-", 0) == 0) {
            std::fprintf(stderr, "quarnctl: unknown option %s (quarnctl --help lists them)\n", arg.c_str());
            return kExitUsage;
        } else {
            words.push_back(arg);
        }
    }
    // Only a non-empty URL is checked; bmcUrlProblem gives empty text for an acceptable URL, and
    // the message names its source, --url or QUARNCTL_URL.
    if (const std::string problem = options.url.empty() ? "" : bmcUrlProblem(options.url); !problem.empty()) {
        std::fprintf(stderr, "quarnctl: %s '%s' %s\n", urlSource, options.url.c_str(), problem.c_str());
        return kExitUsage;
    }
    if (insecure && !options.pin.empty()) {
        std::fprintf(stderr, "quarnctl: --insecure and --pin exclude each other\n");
        return kExitUsage;
    }
    // Checked before the --dpu branch, so init with --pin is refused on the DPU side too.
    if (!options.pin.empty() && !words.empty() && words[0] == "init") {
        std::fprintf(stderr,
                     "quarnctl: --pin does not go with init: it finds the BMC itself and talks to it at once\n");
        return kExitUsage;
    }
    // With --dpu, runWithDpuRecord takes over the rest, so the URL and pin checks below apply only
    // without it.
    if (!options.dpuVendor.empty()) {
        return runWithDpuRecord(options, words);
    }
    if (!options.pin.empty() && options.url.empty()) {
        std::fprintf(stderr, "quarnctl: --pin needs the BMC URL (--url or QUARNCTL_URL)\n");
        return kExitUsage;
    }
    // The pin is registered before the command runs; without a pin this returns kExitOk and does
    // nothing.
    if (const int refused = pinCertificate(options, options.url); refused != kExitOk) {
        return refused;
    }
    return runCommand(options, words);
}
