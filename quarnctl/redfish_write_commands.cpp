// Redfish writes, tasks and BMC service queries: patch, post, delete, task,
// boot-progress, session open/close, accounts find.
#include <string.h>

#include <cstdio>
#include <string>

#include "commands.h"
#include "zezodovo.h"

namespace quarnctl {
namespace {

constexpr const char *kSessionsPath = "/SessionService/Sessions";

int badUsage(const char *text)
{
    std::fprintf(stderr, "usage: quarnctl [options] %s\n", text);
    return 1;
}

// A JSON string literal of text: the user name and password must not be able
// to change the shape of the session request.
std::string jsonString(const std::string &text)
{
    std::string quoted = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    quoted += '"';
    return quoted;
}

// Secrets leave memory as soon as they are no longer needed.
void wipe(std::string &secret)
{
    explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

int runPatch(const Options &options, const std::vector<std::string> &args)
{
    if (args.size() != 2) {
        return badUsage("patch PATH JSON");
    }
    installVendorSpec(options);
    const QuarnStatus status = Quarnlib_RedfishPatchAsync(args[0].c_str(), args[1].c_str(), nullptr);
    if (status == 0) {
        std::printf("patched %s\n", args[0].c_str());
    }
    return finish(status);
}

int runPost(const Options &options, const std::vector<std::string> &args)
{
    if (args.size() != 2) {
        return badUsage("post PATH JSON");
    }
    installVendorSpec(options);
    char id[64] = {};
    const QuarnStatus status = Quarnlib_RedfishPost(args[0].c_str(), args[1].c_str(), id);
    if (status == 0) {
        // The answer's "Id": the created member, or the task the action started.
        if (id[0] != '\0') {
            std::printf("id: %s\n", id);
        } else {
            std::printf("posted %s\n", args[0].c_str());
        }
    }
    return finish(status);
}

int runDelete(const Options &options, const std::vector<std::string> &args)
{
    if (args.size() != 1) {
        return badUsage("delete PATH");
    }
    installVendorSpec(options);
    const QuarnStatus status = Quarnlib_RedfishDeleteAsync(args[0].c_str(), nullptr);
    if (status == 0) {
        std::printf("deleted %s\n", args[0].c_str());
    }
    return finish(status);
}

int runTask(const Options &options, const std::vector<std::string> &args)
{
    if (args.size() != 1) {
        return badUsage("task ID");
    }
    installVendorSpec(options);
    char taskStatus[64] = {};
    char taskState[64] = {};
    char message[256] = {};
    // The task service first, then the job service of BMCs that keep jobs.
    const QuarnStatus status = Quarnlib_RedfishGetTaskStatusDell(args[0].c_str(), taskStatus, taskState, message);
    if (status == 0) {
        std::printf("status: %s\nstate: %s\n", taskStatus, taskState);
        if (message[0] != '\0') {
            std::printf("message: %s\n", message);
        }
    }
    return finish(status);
}

int runBootProgress(const Options &options, const std::vector<std::string> &args)
{
    if (args.size() != 1) {
        return badUsage("boot-progress SYSTEM-ID");
    }
    installVendorSpec(options);
    char lastState[64] = {};
    char oemLastState[64] = {};
    const QuarnStatus status = Quarnlib_RedfishGetBootProgress(args[0].c_str(), lastState, oemLastState);
    if (status == 0) {
        std::printf("last state: %s\noem last state: %s\n", lastState, oemLastState);
    }
    return finish(status);
}

int runSessionOpen(const Options &options, const std::vector<std::string> &args)
{
    const bool showToken = args.size() == 1 && args[0] == "--show-token";
    if (!args.empty() && !showToken) {
        return badUsage("session open [--show-token]");
    }
    if (options.user.empty() || options.password.empty()) {
        std::fprintf(stderr, "quarnctl: session open needs --user and a password\n");
        return 1;
    }
    installVendorSpec(options);
    // The token sits in the vendor's OEM part of the answer; a vendor
    // initialisation may have named that part already.
    if (vendorSpec->oemPath == nullptr) {
        char oemPath[256] = {};
        const QuarnStatus found = Quarnlib_GetRFOemInvPath(oemPath);
        if (found != 0) {
            return finish(found);
        }
        vendorSpec->oemPath = strdup(oemPath);
    }
    std::string body = "{\"UserName\":" + jsonString(options.user) + ",\"Password\":" +
                       jsonString(options.password) + "}";
    char sessionId[64] = {};
    char token[2048] = {};
    const QuarnStatus status = Quarnlib_RedfishBMCTokenGet(kSessionsPath, body.c_str(), sessionId, token);
    wipe(body);
    if (sessionId[0] != '\0') {
        // Also after a failure: the library closes the session it opened, but
        // should that deletion fail, the session is still open.
        std::printf("session: %s\n", sessionId);
    }
    if (status == 0 && showToken) {
        std::printf("token: %s\n", token);
    }
    explicit_bzero(token, sizeof token);
    return finish(status);
}

int runSessionClose(const Options &options, const std::vector<std::string> &args)
{
    if (args.size() != 1) {
        return badUsage("session close ID");
    }
    installVendorSpec(options);
    const QuarnStatus status = Quarnlib_RedfishBmcDeleteFromCollection(kSessionsPath, args[0].c_str());
    if (status == 0) {
        std::printf("closed session %s\n", args[0].c_str());
    }
    return finish(status);
}

int runAccountsFind(const Options &options, const std::vector<std::string> &args)
{
    if (args.size() != 1) {
        return badUsage("accounts find USER");
    }
    installVendorSpec(options);
    char accountId[64] = {};
    const QuarnStatus status = Quarnlib_RedfishBmcGetAccountId(args[0].c_str(), accountId);
    if (status == 0) {
        std::printf("account: %s\n", accountId);
    }
    return finish(status);
}

const Command kCommands[] = {
    {"patch", "PATH JSON                PATCH a JSON body to a Redfish resource", runPatch},
    {"post", "PATH JSON                 POST a JSON body (prints the answer's Id, if any)", runPost},
    {"delete", "PATH                    DELETE a Redfish resource", runDelete},
    {"task", "ID                        a task's status, state and message (falls back to the job service)", runTask},
    {"boot-progress", "SYSTEM-ID        a system's BootProgress LastState and OemLastState", runBootProgress},
    {"session open", "[--show-token]    open a Redfish session as --user; prints its id (token: on request)",
     runSessionOpen},
    {"session close", "ID               close a Redfish session", runSessionClose},
    {"accounts find", "USER             the id of the BMC account with that user name", runAccountsFind},
};

}  // namespace

std::span<const Command> redfishWriteCommands() { return kCommands; }

}  // namespace quarnctl
