// SPDX-License-Identifier: Apache-2.0
// quarnctl's write, task and service commands against the simulator.
#include <fcntl.h>
#include <jansson.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "simulator_fixture.h"

// Runs the quarnctl program as a child process against the simulator fixture and checks its
// stdout, stderr and exit status for write, task, account, boot-progress and session commands. The
// fixture helper puts the simulator's URL and user in front of each test's words and passes the
// password through the environment. It spawns the program with stdout and stderr on two pipes and
// reads both to end of file before it waits for the child. Tests seed answers with addFault, look
// at what was sent with requests and clearRequests, and read or change simulator state directly
// with resource and control.
extern char **environ;

namespace redfish_writes_test {
namespace {

// exitStatus stays -1 when the pipes or the spawn fail, or when the child does not exit normally.
struct ProgramResult {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Appends chunks until read returns 0 at end of file or -1 on error, so it returns only once every
// write end of the pipe is closed.
std::string readAll(int fd)
{
    std::string text;
    char chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0) {
        text.append(chunk, static_cast<size_t>(got));
    }
    return text;
}

class QuarnctlTest : public SimulatorTest {
protected:
    // Runs quarnctl with the simulator's URL and user; the password comes from
    // the environment, as the tool expects secrets. Outputs are small enough
    // for the pipes to hold while stdout is read first.
    ProgramResult quarnctl(const std::vector<std::string> &words)
    {
        std::vector<std::string> argv = {QUARNCTL_PROGRAM, "--url", bmc().url(), "--user", kUser};
        argv.insert(argv.end(), words.begin(), words.end());
        std::vector<char *> args;
        for (auto &arg : argv) {
            // The pointers point into the strings of argv, so argv must outlive the spawn call.
            args.push_back(arg.data());
        }
        args.push_back(nullptr);
        // The password entry goes before the copied parent environment, so the child's environment
        // holds it even when the parent has none.
        std::vector<std::string> environment = {std::string("QUARNCTL_PASSWORD=") + kPassword};
        for (char **entry = environ; *entry != nullptr; ++entry) {
            environment.emplace_back(*entry);
        }
        std::vector<char *> envp;
        for (auto &entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);

        ProgramResult result;
        int out[2];
        int err[2];
        // The pipes are made close-on-exec so the child keeps none of their ends; the copies that
        // dup2 places on descriptors 1 and 2 lose that flag and stay open in the child.
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe";
            return result;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        pid_t pid = -1;
        // args[0] is used as a path as it stands, because posix_spawn does not search PATH.
        const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its write ends here; otherwise readAll would never see end of file and
        // would block after the child exits.
        close(out[1]);
        close(err[1]);
        if (spawned != 0) {
            close(out[0]);
            close(err[0]);
            ADD_FAILURE() << "cannot start " << args[0];
            return result;
        }
        result.out = readAll(out[0]);
        result.err = readAll(err[0]);
        close(out[0]);
        close(err[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        // A child killed by a signal is reported as -1, which matches no expected status.
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }
};

TEST_F(QuarnctlTest, CommandsPrintWhatTheBmcReports)
{
    // The cases run in order against one simulator and depend on each other: the post creates
    // account 3, the finds look it up, and the delete removes it. The exact-case lookup "CLI" is
    // expected to fail with 7, and a patch with no body is expected to fail with 2.
    const struct {
        std::vector<std::string> words;
        int exitStatus;
        std::string out;
    } cases[] = {
        {{"patch", "/Systems[Id=dpu0]", R"({"AssetTag": "rack-9"})"}, 0, "patched /Systems[Id=dpu0]\n"},
        {{"post", "/AccountService/Accounts", R"({"UserName": "cli", "Password": "Long-enough-42"})"}, 0, "id: 3\n"},
        {{"accounts", "find", "cli"}, 0, "account: 3\n"},
        {{"accounts", "find", "CLI"}, 7, ""},
        {{"delete", "/AccountService/Accounts[Id=3]"}, 0, "deleted /AccountService/Accounts[Id=3]\n"},
        {{"task", "1"}, 0, "status:  OK\nstate:   Completed\nmessage: The task with Id '1' has started.\n"},
        {{"task", "404"}, 7, ""},  // answered, but no such task or job
        {{"boot-progress", "dpu0"}, 0, "last state:     OSRunning\noem last state: OSServicesReady\n"},
        {{"session", "close", "9"}, 7, ""},
        {{"patch", "/Systems[Id=dpu0]"}, 2, ""},
    };
    for (const auto &c : cases) {
        // The trace label is the first and last word, for example "patch /Systems[Id=dpu0]" for
        // the last case.
        SCOPED_TRACE(c.words.front() + " " + c.words.back());
        const auto result = quarnctl(c.words);
        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
        EXPECT_EQ(result.out, c.out);
        // A failure says why, on stderr only.
        EXPECT_EQ(result.err.empty(), c.exitStatus == 0) << result.err;
    }
    // Reads the simulator's own copy of the resource to show that the first PATCH changed state
    // and did not only print.
    EXPECT_NE(bmc().resource("/redfish/v1/Systems/dpu0").find("rack-9"), std::string::npos);
}

// A PATCH the BMC answers 200 but refuses is an error with the BMC's words;
// a message about another property leaves it done.
TEST_F(QuarnctlTest, RefusedPatchIsABmcError)
{
    // PowerState is read-only on the simulator, so it answers 200 with a message about it, and
    // quarnctl is expected to exit with 8.
    auto result = quarnctl({"patch", "/Systems[Id=dpu0]", R"({"AssetTag": "rack-9", "PowerState": "Off"})"});
    EXPECT_EQ(result.exitStatus, 8);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("quarnctl: BMC refused (HTTP 200): The property PowerState is a read only property and "
                              "cannot be assigned a value."),
              std::string::npos)
        << result.err;

    // The injected 200 answer names only IndicatorLED, a property the request did not send, so the
    // next patch is expected to succeed.
    bmc().addFault(R"({"method": "PATCH", "path": "/redfish/v1/Systems/dpu0", "status": 200,
                       "body": {"@Message.ExtendedInfo": [{"MessageId": "Base.1.8.PropertyNotWritable",
                                "Message": "IndicatorLED is read only.", "MessageArgs": ["IndicatorLED"]}]}})");
    result = quarnctl({"patch", "/Systems[Id=dpu0]", R"({"AssetTag": "rack-9"})"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "patched /Systems[Id=dpu0]\n");
}

// The URI `get` prints is one a write takes too: one request, no GET first.
TEST_F(QuarnctlTest, WritesTakePlainUris)
{
    const struct {
        std::vector<std::string> words;
        std::string method;
        std::string out;
    } cases[] = {
        {{"patch", "/redfish/v1/Systems/dpu0", R"({"AssetTag": "rack-9"})"}, "PATCH",
         "patched /redfish/v1/Systems/dpu0\n"},
        {{"post", "/redfish/v1/Systems/dpu0/Actions/ComputerSystem.Reset", R"({"ResetType": "On"})"}, "POST",
         "posted /redfish/v1/Systems/dpu0/Actions/ComputerSystem.Reset\n"},
        {{"delete", "/redfish/v1/TaskService/Tasks/1"}, "DELETE", "deleted /redfish/v1/TaskService/Tasks/1\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words.front());
        // The log is cleared so that a count of one shows the write went out alone, with no GET to
        // resolve the URI first.
        bmc().clearRequests();
        const auto result = quarnctl(c.words);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
        const auto requests = bmc().requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, c.method);
        // The path the simulator saw is the URI from the command line, unchanged.
        EXPECT_EQ(requests[0].path, c.words[1]);
    }
}

// The session token is a credential: printed only when asked for.
TEST_F(QuarnctlTest, SessionOpenShowsTheTokenOnlyWhenAsked)
{
    // The injected answer carries the token inside an OEM object, which the tool prints only with
    // --show-token.
    bmc().addFault(R"({"method": "POST", "path": "/redfish/v1/SessionService/Sessions", "status": 201,
                       "body": {"Id": "7", "Oem": {"Contoso": {"TokenID": "tok-5d41402abc4b2a76"}}}})");
    auto result = quarnctl({"session", "open"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "session: 7\n");

    result = quarnctl({"session", "open", "--show-token"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "session: 7\ntoken: tok-5d41402abc4b2a76\n");

    // The credentials travel as JSON text, whatever characters they hold.
    const auto requests = bmc().requests();
    ASSERT_FALSE(requests.empty());
    // The last request is the POST from the second open, and its body is compared byte for byte,
    // so key order, compact spacing and escaping of the password all count.
    EXPECT_EQ(requests.back().body, std::string(R"({"UserName":"root","Password":")") + kPassword + "\"}");
}

TEST_F(QuarnctlTest, SessionOpenAndClose)
{
    // This BMC puts no token in an OEM part: its X-Auth-Token header gives it,
    // and the session stays open until it is closed.
    auto result = quarnctl({"session", "open"});
    EXPECT_EQ(result.exitStatus, 0);
    ASSERT_EQ(result.out.rfind("session: ", 0), 0u) << result.out;
    // Offset 9 skips "session: ", and the length drops the prefix and the newline; "session: 12\n"
    // has size 12 and gives substr(9, 2) = "12".
    const std::string id = result.out.substr(9, result.out.size() - 10);
    result = quarnctl({"session", "close", id});
    EXPECT_EQ(result.exitStatus, 0);
    result = quarnctl({"session", "close", id});
    // The session was deleted by the first close, so a second close is expected to get not found.
    EXPECT_EQ(result.exitStatus, 7) << "not found: " << result.err;  // already gone

    // A session opened by someone else is closed by its id.
    const std::string opened = bmc().control("POST", "/redfish/v1/SessionService/Sessions",
                                             std::string(R"({"UserName": ")") + kUser + R"(", "Password": ")" +
                                                 kPassword + "\"}");
    // The session is created through control, not through quarnctl, so its Id has to be taken from
    // the JSON answer.
    json_t *session = json_loads(opened.c_str(), 0, nullptr);
    ASSERT_NE(json_string_value(json_object_get(session, "Id")), nullptr) << opened;
    // The Id is copied into a std::string before json_decref, which frees the memory the string
    // value points into.
    const std::string otherId = json_string_value(json_object_get(session, "Id"));
    json_decref(session);
    result = quarnctl({"session", "close", otherId});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "closed session " + otherId + "\n");
}

}  // namespace
}  // namespace redfish_writes_test
