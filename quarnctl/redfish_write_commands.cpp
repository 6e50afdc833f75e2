// SPDX-License-Identifier: Apache-2.0
// Redfish writes: patch, post, delete, session open/close.
#include <string.h>

#include <cstdio>
#include <string>

#include "commands.h"
#include "exit_codes.h"
#include "output.h"
#include "zezodovo.h"

namespace quarnctl {
namespace {

// The collection both session commands address: opening posts the credentials to it, closing
// deletes one of its members by id.
constexpr const char *kSessionsPath = "/SessionService/Sessions";

// Checked before anything is sent: a body that does not parse never reaches the BMC.
bool validJson(const std::string &body)
{
    json_error_t error;
    // The parse is only a check and the tree is never used; on failure json_loads returns null and
    // fills error with the line, column and text that the message shows.
    JsonPtr parsed(json_loads(body.c_str(), 0, &error));
    if (!parsed) {
        std::fprintf(stderr, "quarnctl: invalid JSON (line %d, column %d: %s); nothing was sent\n", error.line,
                     error.column, error.text);
        return false;
    }
    return true;
}

// Secrets leave memory as soon as they are no longer needed.
void wipe(std::string &secret)
{
    // explicit_bzero overwrites the characters as a write the compiler may not drop, whereas
    // clear() alone would only reset the length and leave the bytes in the buffer.
    explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

int runPatch(const Options &options, const std::vector<std::string> &args)
{
    // Exactly two arguments, the target and the body, so a body containing spaces must arrive as
    // one quoted argument.
    if (args.size() != 2) {
        return usageError("patch PATH|URI JSON");
    }
    if (!validJson(args[1])) {
        return kExitInvalidJson;
    }
    // Each command here calls installVendorSpec only after its own argument checks, so a usage or
    // JSON error returns without touching the spec.
    installVendorSpec(options);
    // Status 0 is success and only then is the confirmation printed; finish turns the status into
    // the command's result on every path, success included.
    const QuarnStatus status = Quarnlib_RedfishPatchAsync(args[0].c_str(), args[1].c_str(), nullptr);
    if (status == 0) {
        std::printf("patched %s\n", args[0].c_str());
    }
    return finish(status);
}

int runPost(const Options &options, const std::vector<std::string> &args)
{
    if (args.size() != 2) {
        return usageError("post PATH|URI JSON");
    }
    if (!validJson(args[1])) {
        return kExitInvalidJson;
    }
    installVendorSpec(options);
    // id starts as 64 zero bytes, so if the library writes no Id it stays empty and the "posted"
    // line is printed instead.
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
        return usageError("delete PATH|URI");
    }
    installVendorSpec(options);
    const QuarnStatus status = Quarnlib_RedfishDeleteAsync(args[0].c_str(), nullptr);
    if (status == 0) {
        std::printf("deleted %s\n", args[0].c_str());
    }
    return finish(status);
}

int runSessionOpen(const Options &options, const std::vector<std::string> &args)
{
    // "--show-token" is the only argument accepted: for example ["--show-token", "x"] has size 2,
    // so showToken is false, args is not empty, and the result is a usage error.
    const bool showToken = args.size() == 1 && args[0] == "--show-token";
    if (!args.empty() && !showToken) {
        return usageError("session open [--show-token]");
    }
    // Both credentials are required before the spec is installed or anything is sent; this error
    // returns kExitUsage directly rather than going through finish.
    if (options.user.empty() || options.password.empty()) {
        std::fprintf(stderr, "quarnctl: session open needs --user and a password\n");
        return kExitUsage;
    }
    installVendorSpec(options);
    // The token sits in the vendor's OEM part of the answer; a vendor
    // initialisation may have named that part already.
    if (vendorSpec->oemPath == nullptr) {
        // The path is looked up only when the spec has none; strdup gives the spec its own copy,
        // which outlives this stack buffer.
        char oemPath[QUARN_MESSAGE_SIZE] = {};
        const QuarnStatus found = Quarnlib_GetRFOemInvPath(oemPath);
        if (found != 0) {
            // A failed lookup ends the command before the credentials are put into any body.
            return finish(found);
        }
        vendorSpec->oemPath = strdup(oemPath);
    }
    // The body holds the password in clear, so it is wiped right after its only use.
    std::string body = "{\"UserName\":" + jsonString(options.user) + ",\"Password\":" +
                       jsonString(options.password) + "}";
    char sessionId[QUARN_NAME_SIZE] = {};
    char token[QUARN_TOKEN_SIZE] = {};
    const QuarnStatus status = Quarnlib_RedfishBMCTokenGet(kSessionsPath, body.c_str(), sessionId, token);
    // The wipe runs whatever the status, before any output is written.
    wipe(body);
    if (status == 0) {
        std::printf("session: %s\n", sessionId);
    } else if (sessionId[0] != '\0') {
        // The library closes a session it gives up on, but should that
        // deletion fail, the session is still open.
        std::fprintf(stderr, "quarnctl: session %s may still be open\n", sessionId);
    }
    // The token is printed only on success and only on request, after the session line, so the id
    // always comes first.
    if (status == 0 && showToken) {
        std::printf("token: %s\n", token);
    }
    // The token buffer is zeroed on every path that reaches here, failure included, before
    // returning.
    explicit_bzero(token, sizeof token);
    return finish(status);
}

int runSessionClose(const Options &options, const std::vector<std::string> &args)
{
    if (args.size() != 1) {
        return usageError("session close ID");
    }
    installVendorSpec(options);
    // The id names a member of kSessionsPath and is not checked here; an unknown id comes back as
    // a library status.
    const QuarnStatus status = Quarnlib_RedfishBmcDeleteFromCollection(kSessionsPath, args[0].c_str());
    if (status == 0) {
        std::printf("closed session %s\n", args[0].c_str());
    }
    return finish(status);
}

// Each row holds the name, the argument synopsis, the help text and the handler; "session open"
// and "session close" are two-word names.
const Command kCommands[] = {
    {"patch", "PATH|URI JSON", "PATCH a JSON body to a Redfish resource", runPatch},
    {"post", "PATH|URI JSON",
     "POST a JSON body (prints the answer's Id, if any); an action by its path or URI,\n"
     "e.g. post '/Systems[0]/Actions/#ComputerSystem.Reset' '{\"ResetType\":\"On\"}'",
     runPost},
    {"delete", "PATH|URI", "DELETE a Redfish resource", runDelete},
    {"session open", "[--show-token]", "open a Redfish session as --user; prints its id (token: on request)",
     runSessionOpen},
    {"session close", "ID", "close a Redfish session", runSessionClose},
};

}  // namespace

// The array has static storage, so the span over its five rows stays valid for the whole program.
std::span<const Command> redfishWriteCommands() { return kCommands; }

}  // namespace quarnctl
