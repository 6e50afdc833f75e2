// SPDX-License-Identifier: Apache-2.0
#include "bmc_simulator.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <jansson.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>

#include "redfish/client/root_cache.h"

namespace testing_support {
namespace {

// Startup and shutdown bounds. The 20 s value also appears in readFirstLine's error text.
constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr auto kStopTimeout = std::chrono::seconds(10);
constexpr long kControlTimeoutSeconds = 30;
// The trailing space belongs to the prefix; everything after it on the child's first line is taken
// as the base URL.
constexpr const char *kListening = "LISTENING ";

// Owns one descriptor and closes it at most once: reset sets it to -1, so a later reset or the
// destructor does nothing.
struct Fd {
    int fd = -1;
    ~Fd() { reset(); }
    void reset()
    {
        if (fd >= 0) {
            close(fd);
        }
        fd = -1;
    }
};

// Reads the first line the child prints, within the deadline.
std::string readFirstLine(int fd, std::chrono::steady_clock::time_point deadline)
{
    // Collects chunks until a newline shows up and returns only the text before it. Bytes after
    // the newline in the same chunk are dropped.
    std::string line;
    while (line.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            throw std::runtime_error("bmc simulator did not listen within 20 s");
        }
        pollfd waitFor{fd, POLLIN, 0};
        // Waits no longer than the time left before the deadline.
        int ready = poll(&waitFor, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A timeout, or an interrupted poll from the check above, loops back to the deadline check
        // rather than failing.
        if (ready <= 0) {
            continue;
        }
        char chunk[256];
        ssize_t got = read(fd, chunk, sizeof chunk);
        // A read of 0 means end of file: every write end is closed, so the child has exited or
        // closed its stdout.
        if (got <= 0) {
            throw std::runtime_error("bmc simulator exited before it listened (see its stderr)");
        }
        line.append(chunk, static_cast<size_t>(got));
    }
    return line.substr(0, line.find('\n'));
}

// Returning the full byte count tells curl to keep receiving.
size_t appendBody(char *data, size_t size, size_t count, void *target)
{
    static_cast<std::string *>(target)->append(data, size * count);
    return size * count;
}

struct CurlDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
struct JsonDeleter {
    void operator()(json_t *value) const { json_decref(value); }
};

// Yields "" for a missing or non-string value, so absent fields and empty ones look the same.
std::string text(json_t *value)
{
    const char *s = json_string_value(value);
    return s ? s : "";
}

}  // namespace

// Returns the first case-insensitive match in the map's iteration order, or "" when none matches.
std::string RecordedRequest::header(const std::string &name) const
{
    for (const auto &[key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) {
            return value;
        }
    }
    return "";
}

// Gives the longest chain of requests in which each one starts at or after the previous one was
// answered. A dynamic program over requests sorted by start keeps, in chainEndingAt, the longest
// chain that ends at each request. Empty input gives 0, and unanswered requests (answered < 0)
// never lead into another.
size_t sequentialDepth(const std::vector<RecordedRequest> &requests)
{
    std::vector<const RecordedRequest *> byStart;
    for (const auto &request : requests) {
        byStart.push_back(&request);
    }
    std::sort(byStart.begin(), byStart.end(), [](auto *a, auto *b) { return a->started < b->started; });
    // Every request is a chain of length one by itself.
    std::vector<size_t> chainEndingAt(byStart.size(), 1);
    size_t deepest = 0;
    for (size_t i = 0; i < byStart.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (byStart[j]->answered >= 0 && byStart[j]->answered <= byStart[i]->started) {
                chainEndingAt[i] = std::max(chainEndingAt[i], chainEndingAt[j] + 1);
            }
        }
        deepest = std::max(deepest, chainEndingAt[i]);
    }
    return deepest;
}

// Sweeps start (+1) and answer (-1) events in time order to find the most requests served at once.
// For example, (0,2) and (2,3) give the events (0,+1), (2,-1), (2,+1), (3,-1), so the result is 1.
size_t mostAtOnce(const std::vector<RecordedRequest> &requests)
{
    std::vector<std::pair<double, int>> events;
    for (const RecordedRequest &request : requests) {
        events.emplace_back(request.started, 1);
        events.emplace_back(request.answered, -1);
    }
    std::sort(events.begin(), events.end());  // an answer before a read at the same moment
    size_t serving = 0;
    size_t most = 0;
    for (const auto &[moment, change] : events) {
        serving += change;
        most = std::max(most, serving);
    }
    return most;
}

BmcSimulator::BmcSimulator(SimulatorOptions options)
{
    redfish::forgetAllRootsForTesting();  // a new simulator may get an earlier one's port
    std::vector<std::string> args = {"python3", ZEZODOVO_SOURCE_DIR "/bmc-simulator/bmcsim.py", "--tree", options.tree};
    if (!options.user.empty()) {
        // The password goes through a private file, never the command line.
        char name[] = "/tmp/bmcsim-password-XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) {
            throw std::runtime_error("cannot create the simulator's password file");
        }
        std::string line = options.password + "\n";
        // A short write counts as failure, as a truncated password would not match.
        bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        close(fd);
        // Recorded so that stop removes the file once the simulator ends.
        passwordFile_ = name;
        if (!written) {
            unlink(name);
            throw std::runtime_error("cannot write the simulator's password file");
        }
        args.insert(args.end(), {"--user", options.user, "--password-file", passwordFile_});
    }
    if (!options.token.empty()) {
        args.insert(args.end(), {"--token", options.token});
    }
    if (options.latencyMs > 0) {
        args.insert(args.end(), {"--latency", std::to_string(options.latencyMs)});
    }
    if (options.workers > 0) {
        args.insert(args.end(), {"--workers", std::to_string(options.workers)});
    }
    // The argv pointers point into args, which stays alive in the child until execvp.
    std::vector<char *> argv;
    for (auto &arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    int pipeFds[2];
    // O_CLOEXEC keeps these ends out of other exec'd programs. dup2 does not copy the flag, so the
    // child's stdout survives its own exec.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    Fd readEnd{pipeFds[0]};
    Fd writeEnd{pipeFds[1]};
    // Taken before fork so the child can tell whether its parent died before the death signal was
    // armed.
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        // Only async-signal-safe calls between fork and exec.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent is already gone, PR_SET_PDEATHSIG would never fire, so the child quits
        // rather than run unowned.
        if (getppid() != parent) {
            _exit(127);
        }
        // Only stdout goes to the pipe; stderr stays shared with the test process.
        dup2(writeEnd.fd, STDOUT_FILENO);
        execvp("python3", argv.data());
        // Reached only if execvp fails. The exit closes the child's write end, so readFirstLine
        // reports an early exit.
        _exit(127);
    }
    // Closing the parent's copy of the write end is what lets a child exit show up as end of file
    // rather than a hang.
    writeEnd.reset();
    try {
        std::string line = readFirstLine(readEnd.fd, std::chrono::steady_clock::now() + kStartTimeout);
        if (line.rfind(kListening, 0) != 0) {
            throw std::runtime_error("unexpected first line from the bmc simulator: " + line);
        }
        url_ = line.substr(strlen(kListening));
    } catch (...) {
        // The destructor does not run after a throwing constructor, so stop is called here to kill
        // the child and remove the password file.
        stop();
        throw;
    }
}

BmcSimulator::~BmcSimulator()
{
    stop();
}

// Can be called more than once: pid_ and passwordFile_ are cleared after use. The child gets
// SIGTERM and is polled every 10 ms. After kStopTimeout it gets SIGKILL and a blocking wait.
void BmcSimulator::stop()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
        int status = 0;
        // waitpid returns the pid once the child is reaped and -1 on error; either ends the loop.
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
    }
    if (!passwordFile_.empty()) {
        unlink(passwordFile_.c_str());
        passwordFile_.clear();
    }
}

// Sends one request to url_ + path and returns the body whatever the status. lastStatus_ is
// updated only when the transfer itself succeeds; transport failures throw instead.
std::string BmcSimulator::control(const std::string &method, const std::string &path, const std::string &jsonBody)
{
    // A plain handle of its own: the library's shared connection state stays untouched.
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle) {
        throw std::runtime_error("curl_easy_init failed");
    }
    std::unique_ptr<curl_slist, SlistDeleter> headers(curl_slist_append(nullptr, "Content-Type: application/json"));
    std::string answer;
    std::string target = url_ + path;
    CURL *h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, target.c_str());
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    // Only HTTPS is allowed, so redirects cannot move the request to another scheme.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    // NOSIGNAL keeps curl from using signals for timeouts, which matters because tests call this
    // from several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, kControlTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
    // POST and PUT always carry a body, even an empty one of size 0. CUSTOMREQUEST keeps the
    // requested method after POSTFIELDS.
    if (!jsonBody.empty() || method == "POST" || method == "PUT") {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, jsonBody.c_str());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(jsonBody.size()));
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    CURLcode result = curl_easy_perform(h);
    if (result != CURLE_OK) {
        throw std::runtime_error(std::string("bmc simulator control request failed: ") + curl_easy_strerror(result));
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &lastStatus_);
    return answer;
}

// Like control, but any status outside 200–299 throws with the simulator's answer. Changing calls,
// other than those on the request log, first drop cached service roots.
std::string BmcSimulator::checked(const std::string &method, const std::string &path, const std::string &body)
{
    if (method != "GET" && path.rfind("/_sim/requests", 0) != 0) {
        // The simulated BMC changes under the library's process-wide service root.
        redfish::forgetAllRootsForTesting();
    }
    std::string answer = control(method, path, body);
    if (lastStatus_ < 200 || lastStatus_ > 299) {
        throw std::runtime_error("bmc simulator refused " + method + " " + path + ": " + answer);
    }
    return answer;
}

void BmcSimulator::addFault(const std::string &faultJson)
{
    checked("POST", "/_sim/faults", faultJson);
}

void BmcSimulator::clearFaults()
{
    checked("DELETE", "/_sim/faults", "");
}

std::string BmcSimulator::requestsJson()
{
    return checked("GET", "/_sim/requests", "");
}

std::vector<RecordedRequest> BmcSimulator::requests()
{
    std::string textJson = requestsJson();
    json_error_t error;
    std::unique_ptr<json_t, JsonDeleter> root(json_loads(textJson.c_str(), 0, &error));
    // Anything other than a JSON array, including unparsable text, throws.
    if (!root || !json_is_array(root.get())) {
        throw std::runtime_error("bmc simulator request log is not a JSON array");
    }
    std::vector<RecordedRequest> recorded;
    size_t index;
    json_t *entry;
    json_array_foreach(root.get(), index, entry)
    {
        RecordedRequest request;
        request.method = text(json_object_get(entry, "method"));
        request.path = text(json_object_get(entry, "path"));
        request.query = text(json_object_get(entry, "query"));
        request.body = text(json_object_get(entry, "body"));
        request.peer = text(json_object_get(entry, "peer"));
        json_t *status = json_object_get(entry, "status");
        // A missing or non-integer status is recorded as 0.
        request.status = json_is_integer(status) ? static_cast<long>(json_integer_value(status)) : 0;
        // json_number_value gives 0.0 when started is missing or not a number.
        request.started = json_number_value(json_object_get(entry, "started"));
        json_t *answered = json_object_get(entry, "answered");
        // A missing answered time becomes -1, which sequentialDepth treats as unanswered.
        request.answered = json_is_number(answered) ? json_number_value(answered) : -1;
        const char *name;
        json_t *value;
        json_object_foreach(json_object_get(entry, "headers"), name, value)
        {
            request.headers[name] = text(value);
        }
        recorded.push_back(std::move(request));
    }
    return recorded;
}

void BmcSimulator::clearRequests()
{
    checked("DELETE", "/_sim/requests", "");
}

// Percent-encodes a resource path so its slashes and any ? or & fit inside the path= query value.
// A null result from curl gives "".
static std::string escapeQuery(const std::string &value)
{
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    char *escaped = curl_easy_escape(handle.get(), value.c_str(), static_cast<int>(value.size()));
    std::string result = escaped ? escaped : "";
    curl_free(escaped);
    return result;
}

void BmcSimulator::setResource(const std::string &uriPath, const std::string &json)
{
    checked("PUT", "/_sim/resource?path=" + escapeQuery(uriPath), json);
}

// Uses control rather than checked, so any status other than 200, even another 2xx, returns ""
// instead of throwing.
std::string BmcSimulator::resource(const std::string &uriPath)
{
    std::string answer = control("GET", "/_sim/resource?path=" + escapeQuery(uriPath));
    return lastStatus_ == 200 ? answer : "";
}

void BmcSimulator::removeResource(const std::string &uriPath)
{
    checked("DELETE", "/_sim/resource?path=" + escapeQuery(uriPath), "");
}

void BmcSimulator::configure(const std::string &json)
{
    checked("POST", "/_sim/config", json);
}

void BmcSimulator::reset()
{
    checked("POST", "/_sim/reset", "");
}

// Expects a JSON object whose "open" member is an integer count; any other shape throws.
size_t BmcSimulator::openStreams()
{
    std::string answer = checked("GET", "/_sim/streams", "");
    std::unique_ptr<json_t, JsonDeleter> root(json_loads(answer.c_str(), 0, nullptr));
    json_t *open = root ? json_object_get(root.get(), "open") : nullptr;
    if (!json_is_integer(open)) {
        throw std::runtime_error("bmc simulator streams answer unreadable: " + answer);
    }
    return static_cast<size_t>(json_integer_value(open));
}

void BmcSimulator::emitEvent(const std::string &recordJson)
{
    checked("POST", "/_sim/events", recordJson);
}

void BmcSimulator::streamFault(const std::string &fault)
{
    // The fault name is appended to the path as given, without escaping.
    checked("POST", "/_sim/streams/" + fault, "");
}

namespace {

// Uses ZEZODOVO_MOCKUPS when it is set and non-empty; otherwise a folder beside the source tree.
std::string mockupsFolder()
{
    const char *setting = std::getenv("ZEZODOVO_MOCKUPS");
    if (setting != nullptr && *setting != '\0') {
        return setting;
    }
    return ZEZODOVO_SOURCE_DIR "/../shared/mockups";
}

}  // namespace

// Returns "" when no directory of that name exists there, so callers can tell a missing mockup
// from a found one.
std::string BmcSimulator::mockupPath(const std::string &name)
{
    const std::string path = mockupsFolder() + "/" + name;
    return std::filesystem::is_directory(path) ? path : "";
}

std::string BmcSimulator::missingMockupMessage(const std::string &name)
{
    return "DMTF public mockup '" + name + "' not found in " + mockupsFolder() +
           "; set ZEZODOVO_MOCKUPS to the folder holding the mockups to run this test";
}

}  // namespace testing_support
