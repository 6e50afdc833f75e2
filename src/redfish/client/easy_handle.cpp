// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/easy_handle.h"

#include <array>
#include <mutex>

#include "core/curl_global.h"

namespace redfish {
namespace {

// DNS answers and TLS sessions, shared under libcurl's lock callbacks.
// Connections are deliberately not shared: libcurl does not support one
// connection cache used by several threads at once.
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

struct ThreadHandle {
    CURL *handle = nullptr;
    bool busy = false;
    ~ThreadHandle()
    {
        if (handle != nullptr) {
            curl_easy_cleanup(handle);
        }
    }
};

thread_local ThreadHandle threadHandle;

}  // namespace

EasyHandle::EasyHandle()
{
    if (threadHandle.busy) {
        handle_ = newHandle();
        owned_ = true;
        return;
    }
    if (threadHandle.handle == nullptr) {
        threadHandle.handle = newHandle();
    }
    handle_ = threadHandle.handle;
    if (handle_ != nullptr) {
        // Keeps the live connections, TLS sessions and the share.
        curl_easy_reset(handle_);
        threadHandle.busy = true;
    }
}

EasyHandle::~EasyHandle()
{
    if (owned_) {
        curl_easy_cleanup(handle_);
    } else if (handle_ != nullptr) {
        threadHandle.busy = false;
    }
}

}  // namespace redfish
