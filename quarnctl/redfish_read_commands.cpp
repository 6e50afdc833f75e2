// SPDX-License-Identifier: Apache-2.0
// Redfish reads: get (pass-through), vendor, check, events, task, boot-progress, accounts find.
#include <jansson.h>

#include <csignal>
#include <cstdint>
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
    // The pass-through answer is written into this QUARN_PASSTHRU_SIZE-byte buffer, kept in static
    // storage rather than on the stack, and printed only on success.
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
            // A BMC that names no vendor is shown as "generic".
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
    // True means the BMC accepted the credentials; only then is a record printed and 0 returned.
    if (Quarnlib_Validate_Redfish_Credentials()) {
        std::vector<Field> fields;
        fields.push_back(flagField("credentialsAccepted", "credentials accepted", true));
        printRecord(options.json, fields);
        return kExitOk;
    }
    // The answer is only true or false: the exchange says whether the BMC
    // refused the credentials, could not be reached, or answered oddly.
    const Exchange exchange = lastExchange();
    // No exchange, or an HTTP answer below 400, leaves the cause open and exits 1; an HTTP error
    // or failed connection is handed to finish as an authentication failure, which classifies it
    // with the last exchange.
    if (exchange.kind == QUARN_EXCHANGE_NONE ||
        (exchange.kind == QUARN_EXCHANGE_ANSWERED && exchange.httpStatus < 400)) {
        std::fprintf(stderr, "quarnctl: credentials not confirmed: the BMC refused them or did not answer\n");
        return kExitFailure;
    }
    return finish(QUARN_STATUS_AUTH_FAILED);
}

int runTask(const Options &options, const std::vector<std::string> &args)
{
    if (args.size() != 1) {
        return usageError("task ID");
    }
    installVendorSpec(options);
    // Zero-filled, so a field the library leaves unwritten prints as empty text.
    char taskStatus[64] = {};
    char taskState[64] = {};
    char message[QUARN_MESSAGE_SIZE] = {};
    // The task service first, then the job service of BMCs that keep jobs.
    const QuarnStatus status = Quarnlib_RedfishGetTaskStatusDell(args[0].c_str(), taskStatus, taskState, message);
    if (status == 0) {
        std::vector<Field> fields;
        fields.push_back(textField("taskStatus", "status", taskStatus));
        fields.push_back(textField("taskState", "state", taskState));
        fields.push_back(textField("message", "message", message));
        printRecord(options.json, fields);
    }
    // The subject names the task, so a not-found verdict reads "quarnctl: task 42: ..." for ID 42.
    return finishAbout("task " + args[0], status);
}

int runBootProgress(const Options &options, const std::vector<std::string> &args)
{
    if (args.size() != 1) {
        return usageError("boot-progress SYSTEM-ID");
    }
    installVendorSpec(options);
    char lastState[64] = {};
    char oemLastState[64] = {};
    const QuarnStatus status = Quarnlib_RedfishGetBootProgress(args[0].c_str(), lastState, oemLastState);
    if (status == 0) {
        std::vector<Field> fields;
        fields.push_back(textField("lastState", "last state", lastState));
        fields.push_back(textField("oemLastState", "oem last state", oemLastState));
        printRecord(options.json, fields);
    }
    return finish(status);
}

int runAccountsFind(const Options &options, const std::vector<std::string> &args)
{
    if (args.size() != 1) {
        return usageError("accounts find USER");
    }
    installVendorSpec(options);
    char accountId[64] = {};
    const QuarnStatus status = Quarnlib_RedfishBmcGetAccountId(args[0].c_str(), accountId);
    if (status == 0) {
        std::vector<Field> fields;
        fields.push_back(textField("accountId", "account", accountId));
        printRecord(options.json, fields);
    }
    return finish(status);
}

// Written by the SIGINT and SIGTERM handlers and read by printEvent; volatile sig_atomic_t is the
// type a signal handler may write.
volatile std::sig_atomic_t interrupted = 0;

// Each event as one line of JSON, as it comes; stops once interrupted.
int printEvent(const char *eventJson, void *)
{
    // A null event prints nothing but still reports an interruption.
    if (eventJson != nullptr) {
        json_t *event = json_loads(eventJson, 0, nullptr);
        // The event is written again in compact form so it takes one line; text that does not
        // parse as JSON is printed as received.
        char *line = event != nullptr ? json_dumps(event, JSON_COMPACT) : nullptr;
        std::printf("%s\n", line != nullptr ? line : eventJson);
        std::fflush(stdout);
        std::free(line);
        json_decref(event);
    }
    // 1 once a signal has arrived, 0 otherwise; the value goes back to Quarnlib_RedfishWatchEvents
    // with each event.
    return interrupted ? 1 : 0;
}

int runEvents(const Options &options, const std::vector<std::string> &args)
{
    const char *usageText = "events [--for SECONDS]";
    // The default is one week, 7 * 24 * 3600 = 604800 s; --for allows 1 up to UINT32_MAX, since
    // the value is passed as uint32_t.
    long seconds = 7 * 24 * 3600;
    if (args.size() == 2 && args[0] == "--for") {
        if (!parseSeconds(args[1], UINT32_MAX, seconds)) {
            return usageError(usageText);
        }
    } else if (!args.empty()) {
        return usageError(usageText);
    }
    installVendorSpec(options);
    // Captureless lambdas convert to plain signal handlers; they only set the flag, so the watch
    // ends through printEvent's return value instead of the signal ending the process.
    std::signal(SIGINT, [](int) { interrupted = 1; });
    std::signal(SIGTERM, [](int) { interrupted = 1; });
    return finish(Quarnlib_RedfishWatchEvents(printEvent, nullptr, static_cast<uint32_t>(seconds)));
}

// Rows are name, argument text, help, run function and readsJson; "events" leaves readsJson out,
// so it is false and --json is refused for it, and usage indents its second help line.
const Command kCommands[] = {
    {"get", "PATH|URI", "read a Redfish resource as JSON (/Systems[0] or /redfish/v1/Systems/1)", runGet, true},
    {"vendor", "", "the BMC's vendor (generic when it names none), vendor id and OEM name", runVendor, true},
    {"check", "", "check the credentials against the BMC", runCheck, true},
    {"task", "ID", "a task's status, state and message (falls back to the job service)", runTask, true},
    {"boot-progress", "SYSTEM-ID", "a system's BootProgress LastState and OemLastState", runBootProgress, true},
    {"accounts find", "USER", "the id of the BMC account with that user name", runAccountsFind, true},
    {"events", "[--for SECONDS]",
     "print the BMC's events as JSON lines until interrupted (or for SECONDS),\n"
     "resuming its event stream when it drops",
     runEvents},
};

}  // namespace

// The array converts to a span over all its rows, which commandGroups uses for dispatch and for
// help.
std::span<const Command> redfishReadCommands() { return kCommands; }

}  // namespace quarnctl
