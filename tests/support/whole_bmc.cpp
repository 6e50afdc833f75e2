// SPDX-License-Identifier: Apache-2.0
#include "support/whole_bmc.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <jansson.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace testing_support {
namespace {

// Deadline for the simulator's first line of output, in milliseconds; firstLine stops waiting once
// these 60 seconds have passed.
constexpr int kStartLimitMs = 60000;
// The simulator announces itself with this prefix followed by its base URL; the constructor keeps
// the rest of the line as url_.
constexpr const char *kListening = "LISTENING ";

// Lets std::unique_ptr free a curl handle with curl_easy_cleanup when send returns or throws.
struct CurlDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
// Lets Json drop its reference with json_decref, so parsed documents are freed on every return
// path.
struct JsonDeleter {
    void operator()(json_t *value) const { json_decref(value); }
};
using Json = std::unique_ptr<json_t, JsonDeleter>;

// libcurl write callback that appends each received chunk to the std::string given as
// CURLOPT_WRITEDATA. Returning the full size*count tells curl every byte was taken; a smaller
// value would abort the transfer.
size_t appendBody(char *data, size_t size, size_t count, void *target)
{
    static_cast<std::string *>(target)->append(data, size * count);
    return size * count;
}

std::string firstLine(int fd)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
    while (line.find('\n') == std::string::npos) {
        // The time left is computed again on each pass, so interrupted or partial reads never
        // extend the overall deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left.count()));
        // A signal interrupting poll is not a failure; the loop waits again with the time that
        // remains.
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        char chunk[256];
        // A poll timeout (0) or error counts as nothing read and ends the loop. A read of 0 means
        // end of file, which happens once the child exits, because the parent has closed its own
        // write end.
        const ssize_t got = polled > 0 ? read(fd, chunk, sizeof chunk) : 0;
        if (got <= 0) {
            break;
        }
        line.append(chunk, static_cast<size_t>(got));
    }
    return line.substr(0, line.find('\n'));
}

// Gives "" when value is null or not a JSON string, so a missing field reads as empty text rather
// than a null pointer.
std::string text(json_t *value)
{
    const char *s = json_string_value(value);
    return s != nullptr ? s : "";
}

}  // namespace

// Creates a private temporary folder for the socket, log and password file, then starts
// whole_bmc.py and waits for its LISTENING line. Only after that line arrives does it export
// FAKE_IPMI_SOCKET, so IPMI clients are pointed at a BMC that is already up. It throws if the
// folder, the pipe or the start-up line fails.
WholeBmc::WholeBmc(WholeBmcOptions options) : options_(std::move(options))
{
    char pattern[] = "/tmp/whole-bmc-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("cannot create the BMC's folder");
    }
    directory_ = pattern;
    socketPath_ = directory_ + "/ipmi.sock";
    logPath_ = directory_ + "/ipmi.log";
    passwordFile_ = directory_ + "/password";
    std::ofstream(passwordFile_) << options_.password << "\n";

    // The password travels to the simulator in a file named by --password-file, not as a value on
    // the command line.
    std::vector<std::string> args = {"python3",       ZEZODOVO_SOURCE_DIR "/bmc-simulator/whole_bmc.py",
                                     "--socket",      socketPath_,
                                     "--log",         logPath_,
                                     "--tree",        options_.tree,
                                     "--host",        options_.host,
                                     "--port",        std::to_string(options_.port),
                                     "--user",        options_.user,
                                     "--password-file", passwordFile_};
    // execvp needs a null-terminated char* array. The pointers refer to the strings in args, which
    // stay alive until exec, and the array is built before fork.
    std::vector<char *> argv;
    for (auto &arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // The pipe is opened with O_CLOEXEC, so the parent's copies are closed in any program the
    // parent execs later. In the child, dup2 gives the new stdout a descriptor without that flag,
    // so Python keeps writing to the pipe.
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The child gets SIGTERM if the test process dies. The getppid check covers the case where
        // the parent died before prctl took effect.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) {
            _exit(127);
        }
        // The BMC is no client of the fake device.
        unsetenv("LD_PRELOAD");
        dup2(out[1], STDOUT_FILENO);
        execvp("python3", argv.data());
        _exit(127);
    }
    // The parent closes its write end, so firstLine sees end of file instead of blocking once the
    // child exits.
    close(out[1]);
    // If fork failed (pid_ is -1), nothing is read and the empty line makes the prefix check below
    // throw.
    const std::string line = pid_ > 0 ? firstLine(out[0]) : "";
    close(out[0]);
    // rfind with position 0 only matches at the start, so this checks that the line begins with
    // the prefix.
    if (line.rfind(kListening, 0) != 0) {
        throw std::runtime_error("the whole BMC did not start: '" + line + "'");
    }
    url_ = line.substr(std::strlen(kListening));
    setenv("FAKE_IPMI_SOCKET", socketPath_.c_str(), 1);
}

// Stops and reaps the simulator, then removes the environment variable and the temporary folder.
// remove_all takes an error_code so that cleanup never throws from the destructor.
WholeBmc::~WholeBmc()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    unsetenv("FAKE_IPMI_SOCKET");
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

// Sends one newline-terminated command over a fresh connection to the IPMI socket and returns the
// reply up to its first newline. Newlines inside the command become spaces, so the command stays a
// single line. It returns "" if the socket, connect or full send fails.
std::string WholeBmc::ipmiLine(const std::string &line)
{
    std::string request = line;
    std::replace(request.begin(), request.end(), '\n', ' ');
    request += '\n';
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath_.c_str(), sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::string reply;
    // MSG_NOSIGNAL means a closed peer gives an error return here instead of SIGPIPE ending the
    // test process.
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char c = 0;
        // The reply is read one byte at a time, so nothing past its newline is taken from the
        // socket.
        while (recv(fd, &c, 1, 0) == 1 && c != '\n') {
            reply += c;
        }
    }
    if (fd >= 0) {
        close(fd);
    }
    return reply;
}

// Resets the Redfish side first, then the IPMI side with the given script. Any IPMI reply other
// than exactly "OK" throws.
void WholeBmc::reset(const std::string &ipmiScript)
{
    control("POST", "/_sim/reset");
    if (const std::string reply = ipmiLine("RESET " + ipmiScript); reply != "OK") {
        throw std::runtime_error("IPMI reset refused: " + reply);
    }
}

void WholeBmc::refuseLogins(const std::string &user, int count)
{
    if (ipmiLine("REFUSE " + user + " " + std::to_string(count)) != "OK") {
        throw std::runtime_error("REFUSE not taken");
    }
}

// Reads the request log again on every call. If the file is missing, the result is an empty
// vector.
std::vector<std::string> WholeBmc::ipmiRequests() const
{
    std::ifstream in(logPath_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string WholeBmc::control(const std::string &method, const std::string &path, const std::string &body)
{
    return send(method, path, body, false);
}

std::string WholeBmc::asAdministrator(const std::string &method, const std::string &uriPath, const std::string &body)
{
    return send(method, uriPath, body, true);
}

// Performs a single HTTP request to url_ + path and returns the response body. It throws when curl
// fails or the status is 400 or higher; a transfer that gets no response leaves status at 0.
// Certificate checks are turned off, so the simulator's own certificate is accepted.
std::string WholeBmc::send(const std::string &method, const std::string &path, const std::string &body,
                           bool authenticate)
{
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle) {
        throw std::runtime_error("curl_easy_init failed");
    }
    std::string answer;
    const std::string target = url_ + path;
    curl_easy_setopt(handle.get(), CURLOPT_URL, target.c_str());
    // The verb comes from CUSTOMREQUEST. POSTFIELDS is only set when body is non-empty, so a GET
    // with an empty body sends no payload.
    curl_easy_setopt(handle.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(handle.get(), CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &answer);
    // The header list must stay alive through curl_easy_perform and is freed only afterwards.
    curl_slist *headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers);
    const std::string credentials = options_.user + ":" + options_.password;
    // Basic credentials are added only for asAdministrator; control calls go out without them.
    if (authenticate) {
        curl_easy_setopt(handle.get(), CURLOPT_USERPWD, credentials.c_str());
    }
    if (!body.empty()) {
        curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, body.c_str());
    }
    const CURLcode result = curl_easy_perform(handle.get());
    curl_slist_free_all(headers);
    long status = 0;
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
    if (result != CURLE_OK || status >= 400) {
        throw std::runtime_error(method + " " + path + " failed: " + std::to_string(status) + " " + answer);
    }
    return answer;
}

// Parses the simulator's request record into Request values. If the body is not a JSON array, the
// loop runs zero times and the result is empty. Missing string fields become "", and a missing
// status becomes 0.
std::vector<Request> WholeBmc::requests()
{
    std::vector<Request> result;
    Json list(json_loads(control("GET", "/_sim/requests").c_str(), 0, nullptr));
    size_t index = 0;
    json_t *entry = nullptr;
    json_array_foreach(list.get(), index, entry)
    {
        Request request;
        request.method = text(json_object_get(entry, "method"));
        request.path = text(json_object_get(entry, "path"));
        request.body = text(json_object_get(entry, "body"));
        request.status = static_cast<long>(json_integer_value(json_object_get(entry, "status")));
        result.push_back(std::move(request));
    }
    return result;
}

// Any failure, such as an unknown path or status 404, is turned into "" instead of an exception.
std::string WholeBmc::resource(const std::string &uriPath)
{
    try {
        return control("GET", "/_sim/resource?path=" + uriPath);
    } catch (const std::runtime_error &) {
        return "";
    }
}

void WholeBmc::setResource(const std::string &uriPath, const std::string &json)
{
    control("PUT", "/_sim/resource?path=" + uriPath, json);
}

// Makes one GET for the account collection and then one GET per member's @odata.id, taking each
// account's UserName. A member whose resource cannot be read adds "".
std::vector<std::string> WholeBmc::accountNames()
{
    std::vector<std::string> names;
    Json accounts(json_loads(resource("/redfish/v1/AccountService/Accounts").c_str(), 0, nullptr));
    size_t index = 0;
    json_t *member = nullptr;
    json_array_foreach(json_object_get(accounts.get(), "Members"), index, member)
    {
        Json account(json_loads(resource(text(json_object_get(member, "@odata.id"))).c_str(), 0, nullptr));
        names.push_back(text(json_object_get(account.get(), "UserName")));
    }
    return names;
}

}  // namespace testing_support
