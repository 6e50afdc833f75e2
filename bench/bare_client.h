// SPDX-License-Identifier: Apache-2.0
// The bare client the library is measured against: one keep-alive libcurl
// handle that GETs a list of URIs one after another and parses each answer,
// as any client must to find its next link. Handles may share one pool of
// connections, as a client with worker threads would keep it; or a few
// clients may be lent out one request at a time, holding all threads to that
// many connections, as the library holds itself per BMC.
#pragma once

#include <curl/curl.h>
#include <jansson.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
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

class BareClient {
public:
    explicit BareClient(std::string baseUrl, const ConnectionPool *pool = nullptr)
        : baseUrl_(std::move(baseUrl)), handle_(curl_easy_init())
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
            if (!get(uri, body) || !read(body)) {
                return false;
            }
        }
        return true;
    }

    bool get(const std::string &uri, std::string &body)
    {
        const std::string url = baseUrl_ + uri;
        curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &body);
        return curl_easy_perform(handle_) == CURLE_OK;
    }

    // What any client does with an answer: parses it and writes it out again.
    static bool read(const std::string &body)
    {
        json_t *json = json_loadb(body.data(), body.size(), 0, nullptr);
        if (json == nullptr) {
            return false;
        }
        char *text = json_dumps(json, JSON_INDENT(2));
        std::free(text);
        json_decref(json);
        return true;
    }

private:
    std::string baseUrl_;
    CURL *handle_;
};

// A fixed number of clients, each with its connection, lent for one request
// at a time to whichever thread asks, as the library lends its lanes.
class LentClients {
public:
    LentClients(const std::string &baseUrl, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            clients_.push_back(std::make_unique<BareClient>(baseUrl));
            idle_.push_back(clients_.back().get());
        }
    }

    bool run(const std::vector<std::string> &uris)
    {
        for (const std::string &uri : uris) {
            BareClient *client = nullptr;
            {
                std::unique_lock lock(mutex_);
                givenBack_.wait(lock, [&] { return !idle_.empty(); });
                client = idle_.back();
                idle_.pop_back();
            }
            std::string body;
            const bool answered = client->get(uri, body);
            {
                std::lock_guard lock(mutex_);
                idle_.push_back(client);
            }
            givenBack_.notify_one();
            if (!answered || !BareClient::read(body)) {
                return false;
            }
        }
        return true;
    }

private:
    std::vector<std::unique_ptr<BareClient>> clients_;
    std::mutex mutex_;
    std::condition_variable givenBack_;
    std::vector<BareClient *> idle_;
};

}  // namespace bench
