// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/connection_pool.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <list>
#include <memory>
#include <mutex>

#include "core/curl_global.h"
#include "redfish/client/origin.h"
#include "redfish/client/read_ahead.h"

namespace redfish {
namespace {

// DNS answers and TLS sessions, shared under libcurl's lock callbacks.
class Share {
public:
    // One share for the process, made on first use. If curl_share_init failed this is null, and
    // handles then share nothing.
    static CURLSH *get()
    {
        static Share *share = new Share();  // handles may outlive static destruction
        return share->share_;
    }

private:
    Share()
    {
        share_ = curl_share_init();
        if (share_ == nullptr) {
            return;
        }
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &Share::lock);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &Share::unlock);
        // Hands this instance to the static callbacks so they can reach its mutexes.
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        // Only DNS answers and TLS sessions are shared. Connections stay in each lane's own multi
        // cache.
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    static void lock(CURL *, curl_lock_data data, curl_lock_access, void *user)
    {
        static_cast<Share *>(user)->mutexFor(data).lock();
    }
    static void unlock(CURL *, curl_lock_data data, void *user) { static_cast<Share *>(user)->mutexFor(data).unlock(); }
    std::mutex &mutexFor(curl_lock_data data)
    {
        // There is one mutex per curl_lock_data value, and a value past the array falls back to
        // mutex 0.
        const size_t index = static_cast<size_t>(data);
        return locks_[index < locks_.size() ? index : 0];
    }

    CURLSH *share_ = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST + 1> locks_;
};

std::string laneKey(const std::string &url, const std::string &pinnedFingerprint)
{
    // The pin is part of the key, so an origin with another pin, or with none, gets lanes of its
    // own and never reuses a connection checked under a different pin.
    return originKey(url) + " " + pinnedFingerprint;
}

// Idle lanes, most recently used first. A forked child finds its parent's
// lanes here: their sockets are the parent's too, so the child neither uses
// nor closes them (closing would end the parent's TLS sessions); it keeps
// them aside, still reachable, and makes its own.
class Pool {
public:
    static Pool &get()
    {
        static Pool *pool = new Pool();  // leases may end during static destruction
        return *pool;
    }

    // Under the lock, the most recently used idle lane with the key is handed to the caller. If
    // there is none, a new lane is made outside the lock.
    Lane *take(const std::string &key)
    {
        {
            std::lock_guard lock(mutex_);
            // After a fork, the parent's idle lanes are moved aside first, so the child never
            // takes one.
            setAsideIfForked();
            for (auto lane = idle_.begin(); lane != idle_.end(); ++lane) {
                if ((*lane)->key() == key) {
                    Lane *taken = lane->release();
                    idle_.erase(lane);
                    return taken;
                }
            }
        }
        return new Lane(key, kMaxReadsAtOnce);
    }

    void giveBack(Lane *returned)
    {
        // Whatever closing still owns is deleted when the function returns, after the inner block
        // has released the lock.
        std::unique_ptr<Lane> closing(returned);
        {
            std::lock_guard lock(mutex_);
            setAsideIfForked();
            // A lane leased in the parent and returned in the child is set aside, never reused or
            // closed.
            if (returned->owner() != getpid()) {
                parentsLanes_.push_back(closing.release());
                return;
            }
            size_t held = 0;
            for (const auto &lane : idle_) {
                held += lane->key() == returned->key() ? lane->connectionsHeld() : 0;
            }
            // Connections of idle lanes with this key are summed. For example, with a bound of 4,
            // an idle lane holding 3 plus a returned one holding 2 makes 5, so the returned lane
            // is closed.
            if (held + returned->connectionsHeld() > kMaxReadsAtOnce) {
                return;  // closed below, outside the lock
            }
            idle_.push_front(std::move(closing));
            // The newest lane goes to the front. Past kMaxIdleLanes, the least recently used lane
            // is closed outside the lock.
            if (idle_.size() > kMaxIdleLanes) {
                closing = std::move(idle_.back());
                idle_.pop_back();
            }
        }
    }

    size_t idleCount()
    {
        std::lock_guard lock(mutex_);
        setAsideIfForked();
        return idle_.size();
    }

private:
    void setAsideIfForked()
    {
        // A cheap pid check on every call tells whether the process has forked since the last one.
        if (pid_ == getpid()) {
            return;
        }
        for (auto &lane : idle_) {
            // Released, not deleted, so the child neither uses nor closes the parent's handles and
            // sockets.
            parentsLanes_.push_back(lane.release());
        }
        idle_.clear();
        pid_ = getpid();
    }

    std::mutex mutex_;
    pid_t pid_ = getpid();
    std::list<std::unique_ptr<Lane>> idle_;
    std::vector<Lane *> parentsLanes_;
};

}  // namespace

// owner_ records the creating process for the fork check in Pool::giveBack. If curl setup or
// curl_multi_init fails, multi_ stays null and takeHandle gives nullptr.
Lane::Lane(std::string key, size_t connectionsAtOnce) : key_(std::move(key)), owner_(getpid())
{
    if (!quarn::initCurlOnce()) {
        return;
    }
    multi_ = curl_multi_init();
    if (multi_ == nullptr) {
        return;
    }
    const long atOnce = static_cast<long>(connectionsAtOnce);
    // HTTP/2 transfers may share one connection, and the multi's connection cache holds at most
    // connectionsAtOnce.
    curl_multi_setopt(multi_, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, atOnce);
}

Lane::~Lane()
{
    // Every handle the lane ever made is in all_, idle or not, so each is removed and cleaned
    // here.
    for (CURL *handle : all_) {
        curl_multi_remove_handle(multi_, handle);
        curl_easy_cleanup(handle);
    }
    if (multi_ != nullptr) {
        curl_multi_cleanup(multi_);
    }
}

CURL *Lane::takeHandle()
{
    if (multi_ == nullptr) {
        return nullptr;
    }
    if (!idle_.empty()) {
        // The handle given back last is reused first.
        CURL *handle = idle_.back();
        idle_.pop_back();
        // Keeps the share; the connections stay in the multi's cache.
        curl_easy_reset(handle);
        return handle;
    }
    CURL *handle = curl_easy_init();
    if (handle == nullptr) {
        return nullptr;
    }
    // Tracked in all_ so the destructor cleans it up.
    all_.push_back(handle);
    if (CURLSH *share = Share::get(); share != nullptr) {
        curl_easy_setopt(handle, CURLOPT_SHARE, share);
    }
    return handle;
}

// The handle stays in all_, so the lane still cleans it up when it is destroyed.
void Lane::giveBack(CURL *handle) { idle_.push_back(handle); }

// Keeps the highest count reported and never lowers it. Pool::giveBack uses it for the per-key
// connection bound.
void Lane::noteRunningAtOnce(size_t running) { connectionsHeld_ = std::max(connectionsHeld_, running); }

// The lane belongs to this lease from construction until the destructor gives it back to the pool.
LaneLease::LaneLease(const std::string &url, const std::string &pinnedFingerprint)
    : lane_(Pool::get().take(laneKey(url, pinnedFingerprint)))
{
}

LaneLease::~LaneLease() { Pool::get().giveBack(lane_); }

size_t idleLanesForTesting() { return Pool::get().idleCount(); }

}  // namespace redfish
