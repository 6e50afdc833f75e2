// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/easy_handle.h"

#include <array>
#include <iterator>
#include <list>
#include <mutex>
#include <string>

#include "core/curl_global.h"

namespace redfish {
namespace {

// DNS answers and TLS sessions, shared under libcurl's lock callbacks.
// Connections are deliberately not shared: libcurl does not support one
// connection cache used by several threads at once.
class Share {
public:
    // Builds the share on first call and never frees it; returns null when curl_share_init failed,
    // and handles then run without a share.
    static CURLSH *get()
    {
        static Share *share = new Share();  // handles may outlive static destruction
        return share->share_;
    }

private:
    // On a failed init, share_ stays null and no callbacks are set.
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
    // The access kind is ignored, so a shared read is as exclusive as a write.
    static void lock(CURL *, curl_lock_data data, curl_lock_access, void *user)
    {
        static_cast<Share *>(user)->mutexFor(data).lock();
    }
    static void unlock(CURL *, curl_lock_data data, void *user) { static_cast<Share *>(user)->mutexFor(data).unlock(); }
    // Each kind of shared data has its own mutex, so DNS lookups never wait on TLS session use; an
    // index past the array falls back to mutex 0.
    std::mutex &mutexFor(curl_lock_data data)
    {
        const size_t index = static_cast<size_t>(data);
        return locks_[index < locks_.size() ? index : 0];
    }

    CURLSH *share_ = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST + 1> locks_;
};

// Null when libcurl's global setup or curl_easy_init fails; callers must check.
CURL *newHandle()
{
    if (!quarn::initCurlOnce()) {
        return nullptr;
    }
    CURL *handle = curl_easy_init();
    if (handle != nullptr && Share::get() != nullptr) {
        curl_easy_setopt(handle, CURLOPT_SHARE, Share::get());
    }
    return handle;
}

// The easy handle one thread reuses for one pin; busy is set while an EasyHandle holds it.
struct ThreadHandle {
    CURL *handle = nullptr;
    bool busy = false;
    std::string pin;
    ThreadHandle() = default;
    ThreadHandle(const ThreadHandle &) = delete;
    ThreadHandle &operator=(const ThreadHandle &) = delete;
    ~ThreadHandle()
    {
        if (handle != nullptr) {
            curl_easy_cleanup(handle);
        }
    }
};

// A process talks to one BMC or a few; past that many pins, an idle pinned
// handle (and its connections) makes room.
constexpr size_t kPinnedHandles = 4;

struct ThreadHandles {
    ThreadHandle unpinned;
    std::list<ThreadHandle> pinned;  // most recent first

    // Entries live in a std::list so that splicing and erasing leave the busy and pin pointers of
    // other entries valid. With four pinned entries, the least recent idle one is erased, which
    // cleans up its handle. If all four are busy, none is erased and a fifth is added. A new entry
    // starts with no handle.
    ThreadHandle *forPin(const std::string &fingerprint)
    {
        if (fingerprint.empty()) {
            return &unpinned;
        }
        for (auto entry = pinned.begin(); entry != pinned.end(); ++entry) {
            if (entry->pin == fingerprint) {
                pinned.splice(pinned.begin(), pinned, entry);
                return &pinned.front();
            }
        }
        if (pinned.size() >= kPinnedHandles) {
            for (auto entry = std::prev(pinned.end());; --entry) {
                if (!entry->busy) {
                    pinned.erase(entry);
                    break;
                }
                if (entry == pinned.begin()) {
                    break;
                }
            }
        }
        pinned.emplace_front().pin = fingerprint;
        return &pinned.front();
    }
};

// Per thread, as libcurl connection caches must not be used by several threads at once.
thread_local ThreadHandles threadHandles;

}  // namespace

EasyHandle::EasyHandle(const std::string &pinnedFingerprint)
{
    ThreadHandle *threadHandle = threadHandles.forPin(pinnedFingerprint);
    // The thread's handle is in use by another transfer on this thread, so this one gets its own
    // handle, freed on destruction.
    if (threadHandle->busy) {
        handle_ = newHandle();
        owned_ = true;
        ownedPin_ = pinnedFingerprint;
        pin_ = &ownedPin_;
        return;
    }
    if (threadHandle->handle == nullptr) {
        threadHandle->handle = newHandle();
    }
    handle_ = threadHandle->handle;
    // A null handle leaves busy unset, so the slot is retried next time.
    if (handle_ != nullptr) {
        // Keeps the live connections, TLS sessions and the share.
        curl_easy_reset(handle_);
        threadHandle->busy = true;
        busy_ = &threadHandle->busy;
        pin_ = &threadHandle->pin;
    }
}

EasyHandle::~EasyHandle()
{
    // An owned handle is cleaned up with its connections; a borrowed one is only marked free for
    // the next EasyHandle on this thread.
    if (owned_) {
        curl_easy_cleanup(handle_);
    } else if (busy_ != nullptr) {
        *busy_ = false;
    }
}

}  // namespace redfish
