// SPDX-License-Identifier: Apache-2.0
// Connections kept between requests, process-wide, so that a thread that
// starts later still finds one open. A lane holds the connections to one BMC
// origin made under one certificate pin: a multi handle, whose cache keeps the
// connections, and the easy handles that run on it. A request alone and
// requests made together run on the same lane, so they reuse the same
// connections. One thread uses a lane at a time; libcurl does not support one
// connection cache used by several threads at once. Only DNS answers and TLS
// sessions are shared between lanes (pinned transfers resume no session).
//
// BMCs limit connections: the lanes of one origin, busy and idle, across
// pins, together hold at most kMaxConnectionsPerOrigin connection slots, and a
// lane's multi handle opens no more connections than its slots. A thread
// that finds none free waits for a lane to be given back, within its
// request's deadline.
#pragma once

#include <curl/curl.h>

#include <string>
#include <sys/types.h>
#include <vector>

#include "redfish/client/limits.h"
#include "redfish/client/transport.h"

namespace redfish {


class Lane {
public:
    // A lane beyond the budget holds its slots outside the origin's count.
    Lane(std::string origin, std::string key, size_t slots, bool beyondBudget);
    ~Lane();  // closes the connections
    Lane(const Lane &) = delete;
    Lane &operator=(const Lane &) = delete;

    CURLM *multi() const { return multi_; }
    // An easy handle of the lane for a request of the method, with a body or
    // without; nullptr when none can be made. One whose last request was of
    // the same kind comes as that request left it (Transfer sets every option
    // that differs between two such requests), any other reset.
    CURL *takeHandle(const std::string &method, bool withBody);
    void giveBack(CURL *handle);
    // Connections the lane may hold open, and so transfers it may run at once.
    size_t slots() const { return slots_; }
    // Takes free slots of the origin, without waiting, up to wanted in all;
    // returns the lane's slots.
    size_t widen(size_t wanted);

    const std::string &origin() const { return origin_; }
    const std::string &key() const { return key_; }
    pid_t owner() const { return owner_; }
    bool beyondBudget() const { return beyondBudget_; }
    // Granted by the pool; the multi handle opens no more connections.
    void setSlots(size_t slots);
    // Closes the connections the lane holds, idle ones included: a lane left
    // with fewer slots holds no more connections than those.
    void closeConnections();

private:
    void openMulti(size_t slots);

    std::string origin_;
    std::string key_;
    pid_t owner_;
    // A handle and the kind of request it was last set up for.
    struct Easy {
        CURL *handle;
        std::string method;
        bool withBody;
    };

    CURLM *multi_ = nullptr;
    std::vector<CURL *> idle_;
    std::vector<Easy> all_;
    size_t slots_ = 0;
    bool beyondBudget_;
};

// A lane for the calling thread until the lease ends: an idle one of the URL's
// origin and the pin, else a new one with a free slot, else one in place of an
// idle lane of the origin under another pin, else the next one given back.
// Past the deadline, or when the thread already holds a lane of the origin (a
// log handler calling back into the library), it does not wait: that one
// request runs on a lane beyond the budget, closed afterwards.
class LaneLease {
public:
    // Apart: the lane serves one long transfer (an event stream) while the
    // thread goes on with other requests, which then wait for lanes of their
    // own as any thread's do.
    enum class Use { Requests, Apart };
    LaneLease(const std::string &url, const std::string &pinnedFingerprint, Deadline deadline,
              Use use = Use::Requests);
    ~LaneLease();
    LaneLease(const LaneLease &) = delete;
    LaneLease &operator=(const LaneLease &) = delete;

    Lane *get() const { return lane_; }

private:
    Lane *lane_ = nullptr;
    Use use_;
};

// Test seam: how many lanes are idle in the pool.
size_t idleLanesForTesting();

}  // namespace redfish
