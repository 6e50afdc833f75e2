// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/curl/connection_pool.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <vector>
#include <mutex>

#include "redfish/client/curl/curl_global.h"
#include "redfish/client/origin.h"
#include "redfish/client/limits.h"

namespace redfish {
namespace {

// getpid() is a system call each time, and the pool asks on every lease; the
// pid changes only in a forked child, which reads it again.
std::atomic<pid_t> processId{0};

pid_t currentPid()
{
    static const bool registered = [] {
        processId = getpid();
        pthread_atfork(nullptr, nullptr, [] { processId = getpid(); });
        return true;
    }();
    (void)registered;
    return processId.load(std::memory_order_relaxed);
}

// DNS answers and TLS sessions, shared under libcurl's lock callbacks.
class Share {
public:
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
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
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
        const size_t index = static_cast<size_t>(data);
        return locks_[index < locks_.size() ? index : 0];
    }

    CURLSH *share_ = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST + 1> locks_;
};

std::string laneKey(const std::string &origin, const std::string &pinnedFingerprint)
{
    return origin + " " + pinnedFingerprint;
}

// The origins whose lanes the calling thread holds: a nested call to one of
// them must not wait for its own thread to give a lane back.
thread_local std::vector<std::string> originsHeldHere;

// Idle lanes, most recently used first, and the connection slots each origin's
// lanes hold. A forked child finds its parent's lanes here: their sockets are
// the parent's too, so the child neither uses nor closes them (closing would
// end the parent's TLS sessions); it keeps them aside, still reachable, and
// starts with an empty budget of its own.
class Pool {
public:
    static Pool &get()
    {
        static Pool *pool = new Pool();  // leases may end during static destruction
        return *pool;
    }

    Lane *take(const std::string &origin, const std::string &key, Deadline deadline, bool nested)
    {
        std::unique_ptr<Lane> closing;  // outside the lock
        std::unique_lock lock(mutex_);
        setAsideIfForked();
        Budget &budget = (*budgets_)[origin];
        for (;;) {
            if (auto lane = findIdle([&](const Lane &idle) { return idle.key() == key; }); lane != idle_.end()) {
                return takeIdle(lane).release();
            }
            if (budget.slots < kMaxConnectionsPerOrigin) {
                break;
            }
            if (auto lane = findIdle([&](const Lane &idle) { return idle.origin() == origin; });
                lane != idle_.end()) {
                closing = takeIdle(lane);
                budget.slots -= closing->slots();
                break;
            }
            if (nested || std::chrono::steady_clock::now() >= deadline) {
                lock.unlock();
                return new Lane(origin, key, 1, true);
            }
            ++budget.waiting;
            budget.lanesGivenBack.wait_until(lock, deadline);
            --budget.waiting;
        }
        ++budget.slots;
        lock.unlock();
        return new Lane(origin, key, 1, false);
    }

    size_t widen(Lane &lane, size_t wanted)
    {
        if (lane.beyondBudget() || lane.slots() >= wanted) {
            return lane.slots();
        }
        std::vector<std::unique_ptr<Lane>> closing;  // outside the lock
        std::lock_guard lock(mutex_);
        setAsideIfForked();
        if (lane.owner() != currentPid()) {
            return lane.slots();
        }
        Budget &budget = (*budgets_)[lane.origin()];
        const size_t needed = std::min(wanted, kMaxConnectionsPerOrigin) - lane.slots();
        // Reads made together are worth more than idle connections of the
        // same origin (another thread's, an ended event stream's).
        while (kMaxConnectionsPerOrigin - std::min(budget.slots, kMaxConnectionsPerOrigin) < needed) {
            auto idle = findIdle([&](const Lane &other) { return other.origin() == lane.origin(); });
            if (idle == idle_.end()) {
                break;
            }
            closing.push_back(takeIdle(idle));
            budget.slots -= std::min(budget.slots, closing.back()->slots());
        }
        const size_t free = kMaxConnectionsPerOrigin - std::min(budget.slots, kMaxConnectionsPerOrigin);
        const size_t granted = std::min(free, needed);
        budget.slots += granted;
        lane.setSlots(lane.slots() + granted);
        return lane.slots();
    }

    // A lane kept for one long transfer holds one slot: the others go back
    // to the origin's budget, for the thread's own requests beside it.
    // True when it gave some back; the lane's spare connections are then the
    // caller's to close.
    bool narrow(Lane &lane)
    {
        if (lane.beyondBudget() || lane.slots() <= 1) {
            return false;
        }
        std::lock_guard lock(mutex_);
        setAsideIfForked();
        if (lane.owner() != currentPid()) {
            return false;
        }
        Budget &budget = (*budgets_)[lane.origin()];
        budget.slots -= std::min(budget.slots, lane.slots() - 1);
        lane.setSlots(1);
        budget.lanesGivenBack.notify_all();
        return true;
    }

    void giveBack(Lane *returned)
    {
        std::unique_ptr<Lane> closing(returned);  // closed outside the lock
        // Told once the lock is let go: the thread it wakes then finds it free.
        std::condition_variable *wake = nullptr;
        {
            std::lock_guard lock(mutex_);
            setAsideIfForked();
            if (returned->owner() != currentPid()) {
                parentsLanes_.push_back(closing.release());
                return;
            }
            if (returned->beyondBudget()) {
                return;
            }
            Budget &budget = (*budgets_)[returned->origin()];
            if (budget.waiting > 1 && returned->slots() > 1) {
                // A lane widened for reads made together serves one thread at a
                // time; its slots serve the waiting threads better on lanes of their own.
                release(budget, *returned);
                return;
            }
            idle_.push_front(std::move(closing));
            if (budget.waiting > 0) {
                wake = &budget.lanesGivenBack;  // budgets are never erased
            }
            if (idle_.size() > kMaxIdleLanes) {
                closing = std::move(idle_.back());
                idle_.pop_back();
                release((*budgets_)[closing->origin()], *closing);
            }
        }
        if (wake != nullptr) {
            wake->notify_one();
        }
    }

    size_t idleCount()
    {
        std::lock_guard lock(mutex_);
        setAsideIfForked();
        return idle_.size();
    }

private:
    struct Budget {
        size_t slots = 0;  // held by the origin's lanes, busy and idle
        size_t waiting = 0;
        std::condition_variable lanesGivenBack;
    };
    using Budgets = std::map<std::string, Budget>;

    template <class Matches>
    std::list<std::unique_ptr<Lane>>::iterator findIdle(Matches matches)
    {
        return std::find_if(idle_.begin(), idle_.end(), [&](const auto &lane) { return matches(*lane); });
    }

    std::unique_ptr<Lane> takeIdle(std::list<std::unique_ptr<Lane>>::iterator lane)
    {
        std::unique_ptr<Lane> taken = std::move(*lane);
        idle_.erase(lane);
        return taken;
    }

    static void release(Budget &budget, const Lane &closed)
    {
        budget.slots -= std::min(budget.slots, closed.slots());
        budget.lanesGivenBack.notify_all();
    }

    void setAsideIfForked()
    {
        if (pid_ == currentPid()) {
            return;
        }
        for (auto &lane : idle_) {
            parentsLanes_.push_back(lane.release());
        }
        idle_.clear();
        // The parent's threads that waited on its condition variables are
        // not in the child: those are left as they are, never destroyed.
        budgets_.release();
        budgets_ = std::make_unique<Budgets>();
        pid_ = currentPid();
    }

    std::mutex mutex_;
    pid_t pid_ = currentPid();
    std::list<std::unique_ptr<Lane>> idle_;
    std::unique_ptr<Budgets> budgets_ = std::make_unique<Budgets>();
    std::vector<Lane *> parentsLanes_;
};

}  // namespace

Lane::Lane(std::string origin, std::string key, size_t slots, bool beyondBudget)
    : origin_(std::move(origin)), key_(std::move(key)), owner_(currentPid()), beyondBudget_(beyondBudget)
{
    if (!quarn::initCurlOnce()) {
        return;
    }
    openMulti(slots);
}

void Lane::openMulti(size_t slots)
{
    multi_ = curl_multi_init();
    if (multi_ == nullptr) {
        return;
    }
    curl_multi_setopt(multi_, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    setSlots(slots);
}

void Lane::closeConnections()
{
    if (multi_ == nullptr) {
        return;
    }
    // A multi handle keeps every connection it made, whatever its limits say
    // later; a new one starts with none.
    curl_multi_cleanup(multi_);
    openMulti(slots_);
}

void Lane::setSlots(size_t slots)
{
    slots_ = slots;
    if (multi_ != nullptr) {
        curl_multi_setopt(multi_, CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(slots));
        curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, static_cast<long>(slots));
    }
}

size_t Lane::widen(size_t wanted) { return Pool::get().widen(*this, wanted); }

Lane::~Lane()
{
    for (const Easy &easy : all_) {
        curl_multi_remove_handle(multi_, easy.handle);
        curl_easy_cleanup(easy.handle);
    }
    if (multi_ != nullptr) {
        curl_multi_cleanup(multi_);
    }
}

CURL *Lane::takeHandle(const std::string &method, bool withBody)
{
    if (multi_ == nullptr) {
        return nullptr;
    }
    const auto easyOf = [&](CURL *handle) {
        return std::find_if(all_.begin(), all_.end(), [&](const Easy &easy) { return easy.handle == handle; });
    };
    // The most recently given back of the same kind, else the most recent.
    auto idle = std::find_if(idle_.rbegin(), idle_.rend(), [&](CURL *handle) {
        const auto easy = easyOf(handle);
        return easy->method == method && easy->withBody == withBody;
    });
    if (idle != idle_.rend()) {
        CURL *handle = *idle;
        idle_.erase(std::next(idle).base());
        return handle;
    }
    if (!idle_.empty()) {
        CURL *handle = idle_.back();
        idle_.pop_back();
        // Keeps the share; the connections stay in the multi's cache.
        curl_easy_reset(handle);
        const auto easy = easyOf(handle);
        easy->method = method;
        easy->withBody = withBody;
        return handle;
    }
    CURL *handle = curl_easy_init();
    if (handle == nullptr) {
        return nullptr;
    }
    all_.push_back(Easy{handle, method, withBody});
    if (CURLSH *share = Share::get(); share != nullptr) {
        curl_easy_setopt(handle, CURLOPT_SHARE, share);
    }
    return handle;
}

void Lane::giveBack(CURL *handle) { idle_.push_back(handle); }

LaneLease::LaneLease(const std::string &url, const std::string &pinnedFingerprint, Deadline deadline, Use use)
    : use_(use)
{
    const std::string origin = originKey(url);
    const bool nested = std::find(originsHeldHere.begin(), originsHeldHere.end(), origin) != originsHeldHere.end();
    lane_ = Pool::get().take(origin, laneKey(origin, pinnedFingerprint), deadline, nested);
    if (use_ == Use::Requests) {
        originsHeldHere.push_back(origin);
    } else if (Pool::get().narrow(*lane_)) {
        lane_->closeConnections();  // those of the slots it gave back
    }
}

LaneLease::~LaneLease()
{
    if (use_ == Use::Requests) {
        originsHeldHere.erase(std::find(originsHeldHere.begin(), originsHeldHere.end(), lane_->origin()));
    }
    Pool::get().giveBack(lane_);
}

size_t idleLanesForTesting() { return Pool::get().idleCount(); }

}  // namespace redfish
