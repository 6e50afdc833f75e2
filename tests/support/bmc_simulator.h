// SPDX-License-Identifier: Apache-2.0
// Starts the BMC simulator (bmc-simulator/bmcsim.py) for one test and drives
// its control API. Every test gets its own simulator process on a free port.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct SimulatorOptions {
    std::string tree = "contoso";  // a bundled tree name, or a mockup folder path
    std::string user, password, token;
    double latencyMs = 0;  // before every Redfish answer (--latency)
    int workers = 0;       // Redfish requests served at once, the rest queued (--workers); 0: no limit
};

// One request the simulator received, as its request log shows it.
struct RecordedRequest {
    std::string method;
    std::string path;
    std::string query;
    std::map<std::string, std::string> headers;
    std::string body;
    long status = 0;  // what the simulator answered; 0 when it answered nothing
    std::string peer;  // the client's address and port: one per connection
    // When the request was read and when its answer was sent, in seconds of one
    // monotonic clock; answered < 0 when nothing was sent.
    double started = 0;
    double answered = -1;

    // Header value by case-insensitive name; empty when absent.
    std::string header(const std::string &name) const;
};

// The longest chain of recorded requests in which each was read after the one
// before it was answered: the round trips they cost one after another. Requests
// sent together count once, also when the simulator's workers queue them.
size_t sequentialDepth(const std::vector<RecordedRequest> &requests);

// The most requests the simulator was serving at one moment.
size_t mostAtOnce(const std::vector<RecordedRequest> &requests);

class BmcSimulator {
public:
    // Starts python3 bmcsim.py and waits (up to 20 s) for it to listen; throws on failure.
    // The simulator is told to stop when the creating thread ends, so create it on a
    // thread that outlives it (gtest's main thread does).
    explicit BmcSimulator(SimulatorOptions options = {});
    ~BmcSimulator();  // SIGTERM, then waits for the process
    BmcSimulator(const BmcSimulator &) = delete;
    BmcSimulator &operator=(const BmcSimulator &) = delete;

    const std::string &url() const { return url_; }  // "https://127.0.0.1:PORT"

    // One request to the control API (path like "/_sim/faults"); returns the body.
    // Throws when the simulator cannot be reached; the HTTP status is in lastStatus().
    std::string control(const std::string &method, const std::string &path, const std::string &jsonBody = "");
    long lastStatus() const { return lastStatus_; }

    void addFault(const std::string &faultJson);
    void clearFaults();
    std::string requestsJson();
    std::vector<RecordedRequest> requests();
    void clearRequests();
    void setResource(const std::string &uriPath, const std::string &json);
    std::string resource(const std::string &uriPath);  // what a client would read, "" when absent
    void removeResource(const std::string &uriPath);
    void configure(const std::string &json);
    void reset();

    // Server-sent event streams open at this moment.
    size_t openStreams();
    // Emits one event of this record, e.g. {"MessageId": "...", "OriginOfCondition": "/redfish/v1/..."}.
    void emitEvent(const std::string &recordJson);
    // A fault on every open stream: "drop" (the next event cut in half, then closed),
    // "stall" (silent, kept open), "resume", or "restart" (all closed, ids from 1 again).
    void streamFault(const std::string &fault);

    // A DMTF public mockup (e.g. "public-smartnic") from the folder named by
    // ZEZODOVO_MOCKUPS, by default ../shared/mockups beside the repository;
    // "" when it is not there. The mockups are not part of the repository.
    static std::string mockupPath(const std::string &name);
    static std::string missingMockupMessage(const std::string &name);

private:
    std::string checked(const std::string &method, const std::string &path, const std::string &body);
    void stop();

    pid_t pid_ = -1;
    std::string url_;
    std::string passwordFile_;
    long lastStatus_ = 0;
};

}  // namespace testing_support

// Declares `variable` as the mockup's folder, or skips the test when it is absent.
#define ZEZODOVO_MOCKUP_OR_SKIP(variable, name)                                  \
    const std::string variable = ::testing_support::BmcSimulator::mockupPath(name); \
    if (variable.empty())                                                        \
    GTEST_SKIP() << ::testing_support::BmcSimulator::missingMockupMessage(name)
