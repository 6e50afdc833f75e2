// SPDX-License-Identifier: Apache-2.0
// Connections kept between requests, process-wide, so that a thread that
// starts later still finds one open. A lane holds the connections to one BMC
// origin made under one certificate pin: a multi handle, whose cache keeps the
// connections, and the easy handles that run on it. A request alone and
// requests made together run on the same lane, so they reuse the same
// connections. One thread uses a lane at a time; libcurl does not support one
// connection cache used by several threads at once. Only DNS answers and TLS
// sessions are shared between lanes (pinned transfers resume no session).
#pragma once

#include <curl/curl.h>

#include <string>
#include <sys/types.h>
#include <vector>

namespace redfish {

// Idle lanes kept for the whole process, past which the oldest is closed.
inline constexpr size_t kMaxIdleLanes = 16;

class Lane {
public:
    Lane(std::string key, size_t connectionsAtOnce);
    ~Lane();  // closes the connections
    Lane(const Lane &) = delete;
    Lane &operator=(const Lane &) = delete;

    CURLM *multi() const { return multi_; }
    // An easy handle of the lane, reset for a new request; nullptr when none can be made.
    CURL *takeHandle();
    void giveBack(CURL *handle);
    // Connections the lane may hold open: as many as its transfers ever ran at once.
    size_t connectionsHeld() const { return connectionsHeld_; }
    void noteRunningAtOnce(size_t running);

    const std::string &key() const { return key_; }
    pid_t owner() const { return owner_; }

private:
    std::string key_;
    pid_t owner_;
    CURLM *multi_ = nullptr;
    std::vector<CURL *> idle_;
    std::vector<CURL *> all_;
    size_t connectionsHeld_ = 0;
};

// A lane for the calling thread until the lease ends: an idle one of the URL's
// origin and the pin when there is one, else a new one. Given back to the pool
// afterwards, or closed when the pool has no room for its connections.
class LaneLease {
public:
    LaneLease(const std::string &url, const std::string &pinnedFingerprint);
    ~LaneLease();
    LaneLease(const LaneLease &) = delete;
    LaneLease &operator=(const LaneLease &) = delete;

    Lane *get() const { return lane_; }

private:
    Lane *lane_ = nullptr;
};

// Test seam: how many lanes are idle in the pool.
size_t idleLanesForTesting();

}  // namespace redfish
