// SPDX-License-Identifier: Apache-2.0
// The bare client the library is measured against: one keep-alive libcurl
// handle that GETs a list of URIs one after another and parses each answer,
// as any client must to find its next link. Handles may share one pool of
// connections, as a client with worker threads would keep it, and one gate
// that holds them all to a few requests at once, as the library holds itself
// to a few connections per BMC.
#pragma once

#include <curl/curl.h>
#include <jansson.h>

#include <cstdlib>
#include <mutex>
#include <semaphore>
#include <string>
#include <vector>

namespace bench {

inline size_t collectBody(char *data, size_t size, size_t count, void *user)
{
    static_cast<std::string *>(user)->append(data, size * count);
    return size * count;
}

// Connections, TLS sessions and addresses shared by every handle that uses it.
class ConnectionPool {
public:
    ConnectionPool() : share_(curl_share_init())
    {
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, lock);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, unlock);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }
    ~ConnectionPool() { curl_share_cleanup(share_); }
    ConnectionPool(const ConnectionPool &) = delete;
    ConnectionPool &operator=(const ConnectionPool &) = delete;

    CURLSH *share() const { return share_; }

private:
    static void lock(CURL *, curl_lock_data data, curl_lock_access, void *pool)
    {
        static_cast<ConnectionPool *>(pool)->locks_[data].lock();
    }
    static void unlock(CURL *, curl_lock_data data, void *pool)
    {
        static_cast<ConnectionPool *>(pool)->locks_[data].unlock();
    }

    CURLSH *share_;
    std::mutex locks_[CURL_LOCK_DATA_LAST];
};

// Requests at once, across the handles that pass through it.
using Gate = std::counting_semaphore<>;

class BareClient {
public:
    explicit BareClient(std::string baseUrl, const ConnectionPool *pool = nullptr, Gate *gate = nullptr)
        : baseUrl_(std::move(baseUrl)), handle_(curl_easy_init()), gate_(gate)
    {
        curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(handle_, CURLOPT_USERNAME, "root");
        curl_easy_setopt(handle_, CURLOPT_PASSWORD, "calvin");
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, collectBody);
        curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
        if (pool != nullptr) {
            curl_easy_setopt(handle_, CURLOPT_SHARE, pool->share());
            // The pool keeps an idle connection for every thread, not libcurl's default five.
            curl_easy_setopt(handle_, CURLOPT_MAXCONNECTS, 256L);
        }
    }
    ~BareClient() { curl_easy_cleanup(handle_); }
    BareClient(const BareClient &) = delete;
    BareClient &operator=(const BareClient &) = delete;

    bool run(const std::vector<std::string> &uris)
    {
        for (const std::string &uri : uris) {
            std::string body;
            const std::string url = baseUrl_ + uri;
            curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
            curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &body);
            // Held per request, as the library holds a connection only while a request runs on it.
            if (gate_ != nullptr) {
                gate_->acquire();
            }
            const CURLcode code = curl_easy_perform(handle_);
            if (gate_ != nullptr) {
                gate_->release();
            }
            if (code != CURLE_OK) {
                return false;
            }
            json_t *json = json_loadb(body.data(), body.size(), 0, nullptr);
            if (json == nullptr) {
                return false;
            }
            char *text = json_dumps(json, JSON_INDENT(2));
            std::free(text);
            json_decref(json);
        }
        return true;
    }

private:
    std::string baseUrl_;
    CURL *handle_;
    Gate *gate_;
};

}  // namespace bench
