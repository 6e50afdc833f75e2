// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/curl/curl_stream.h"

#include <algorithm>
#include <chrono>

#include "redfish/client/curl/connection_pool.h"
#include "redfish/client/service.h"
#include "redfish/client/curl/transfer.h"

namespace redfish {
namespace {

// Longest wait for socket activity before libcurl's timers are looked at again.
constexpr long kPollMs = 1000;

// Rounded up: rounded down, the last wait ends short of `until` and the rest
// of it goes in polls that do not wait.
long msUntil(Deadline until)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return std::clamp<long>(static_cast<long>(left.count()), 0, kPollMs);
}

class CurlByteStream final : public ByteStream {
public:
    CurlByteStream(const Service &service, const HttpRequest &request, Deadline headBy, Deadline endBy)
        : lease_(request.url, service.certificateFingerprint(), headBy, LaneLease::Use::Apart)
    {
        Lane &lane = *lease_.get();
        handle_ = lane.multi() != nullptr ? lane.takeHandle("GET", false) : nullptr;
        if (handle_ == nullptr) {
            reason_ = "no curl handle";
            return;
        }
        transfer_ = std::make_unique<Transfer>(service, handle_, "GET", request.url, nullptr, endBy);
        transfer_->addRequestHeaders(request.headers);
        transfer_->streamBodyTo([this](std::string_view bytes) {
            arrived_.append(bytes);
            return true;
        });
        if (curl_multi_add_handle(lane.multi(), handle_) != CURLM_OK) {
            transfer_.reset();
            reason_ = "no curl handle";
        }
    }

    ~CurlByteStream() override
    {
        if (handle_ == nullptr) {
            return;
        }
        if (transfer_) {
            // A transfer left unfinished closes its connection here.
            curl_multi_remove_handle(lease_.get()->multi(), handle_);
            transfer_.reset();
        }
        lease_.get()->giveBack(handle_);
    }

    CurlByteStream(const CurlByteStream &) = delete;
    CurlByteStream &operator=(const CurlByteStream &) = delete;

    // Drives the transfer until its head came, or it ended; false when it
    // ended, with head as the answer, or no head came by headBy.
    bool awaitHead(Deadline headBy, HttpAnswer &head)
    {
        if (!transfer_) {
            head.reason = reason_;
            return false;
        }
        while (!ended_ && !transfer_->headArrived()) {
            if (std::chrono::steady_clock::now() >= headBy) {
                head.result = ExchangeResult::TimedOut;
                head.reason = "no answer to the stream's request in time";
                return false;
            }
            pump(headBy);
        }
        if (ended_) {
            // Ended as soon as it began (a stream cut at its first event
            // still delivers what came whole): the finished answer is the head.
            head = std::move(finished_);
            if (head.result == ExchangeResult::Answered && head.status >= 200 && head.status <= 299) {
                return true;
            }
            head.body = std::move(arrived_);
            return false;
        }
        head.result = ExchangeResult::Answered;
        curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &head.status);
        char *contentType = nullptr;
        curl_easy_getinfo(handle_, CURLINFO_CONTENT_TYPE, &contentType);
        head.contentType = contentType != nullptr ? contentType : "";
        if (head.status < 200 || head.status > 299) {
            // The BMC's reason comes in the body: read it to its end.
            while (!ended_ && std::chrono::steady_clock::now() < headBy) {
                pump(headBy);
            }
            head.body = std::move(arrived_);
            return false;
        }
        return true;
    }

    Read read(std::string &bytes, Deadline until) override
    {
        for (;;) {
            if (!arrived_.empty()) {
                bytes += arrived_;
                arrived_.clear();
                return Read::Bytes;
            }
            if (ended_ || !transfer_) {
                return Read::Ended;
            }
            if (std::chrono::steady_clock::now() >= until) {
                return Read::Quiet;
            }
            pump(until);
        }
    }

    std::string reason() const override { return reason_; }

private:
    // One round of libcurl's work, waiting at most until `until` for the socket.
    void pump(Deadline until)
    {
        CURLM *multi = lease_.get()->multi();
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            end(CURLE_FAILED_INIT);
            return;
        }
        int queued = 0;
        while (CURLMsg *message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == handle_) {
                end(message->data.result);
                return;
            }
        }
        if (arrived_.empty() && running > 0) {
            curl_multi_poll(multi, nullptr, 0, static_cast<int>(msUntil(until)), nullptr);
        }
    }

    void end(CURLcode code)
    {
        ended_ = true;
        finished_ = transfer_->finish(code);
        reason_ = code == CURLE_OK ? "the BMC ended the stream" : finished_.reason;
        curl_multi_remove_handle(lease_.get()->multi(), handle_);
        transfer_.reset();
    }

    LaneLease lease_;
    CURL *handle_ = nullptr;
    std::unique_ptr<Transfer> transfer_;
    std::string arrived_;
    bool ended_ = false;
    HttpAnswer finished_;
    std::string reason_;
};

}  // namespace

std::unique_ptr<ByteStream> openCurlStream(const Service &service, const HttpRequest &request, Deadline headBy,
                                           Deadline endBy, HttpAnswer &head)
{
    auto stream = std::make_unique<CurlByteStream>(service, request, headBy, endBy);
    if (!stream->awaitHead(headBy, head)) {
        return nullptr;
    }
    return stream;
}

}  // namespace redfish
