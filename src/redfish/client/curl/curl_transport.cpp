// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/curl/curl_transport.h"

#include "core/test_seam.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "redfish/client/curl/connection_pool.h"
#include "redfish/client/curl/curl_stream.h"
#include "redfish/client/origin_back_off.h"
#include "redfish/client/limits.h"
#include "redfish/client/service.h"
#include "redfish/client/curl/transfer.h"
#include "redfish/client/exchange_policy.h"

namespace redfish {
namespace {

// Longest wait for socket activity before libcurl's timers are looked at again.
constexpr int kPollMs = 1000;

// Runs one list of requests on one leased lane, a few at a time, and keeps each answer at its
// request's index. It holds references to the lane and the requests, so both must outlive it, and
// run() is meant to be called once.
class BatchRun {
public:
    BatchRun(const Service &service, Lane &lane, const std::vector<HttpRequest> &requests,
             std::optional<Deadline> deadline)
        : service_(service), lane_(lane), requests_(requests), deadline_(deadline), answers_(requests.size())
    {
    }

    std::vector<HttpAnswer> run()
    {
        BatchPace pace(requests_.front().url, requests_.size());
        // A lane left with fewer slots runs the rest one at a time on the ones it has.
        size_t atOnce = pace.atOnce() > 1 ? lane_.widen(pace.atOnce()) : 1;
        size_t next = 0;
        // After a multi-handle failure the loop goes on: the requests not yet started are still
        // started on the same multi handle.
        while (next < requests_.size() || !running_.empty()) {
            // A start that fails writes a reason into the answer and adds nothing to running_, so
            // next still advances; with 5 requests and atOnce 2, requests 0 and 1 start first.
            while (next < requests_.size() && running_.size() < atOnce) {
                start(next++);
            }
            int stillRunning = 0;
            // A failing multi handle ends no transfer by itself, so every running one is finished
            // at once with CURLE_FAILED_INIT.
            if (curl_multi_perform(lane_.multi(), &stillRunning) != CURLM_OK) {
                abandonRunning();
                continue;
            }
            int queued = 0;
            while (CURLMsg *message = curl_multi_info_read(lane_.multi(), &queued)) {
                // Only completion messages carry a result; any other kind is skipped.
                if (message->msg != CURLMSG_DONE) {
                    continue;
                }
                const size_t index = finish(message->easy_handle, message->data.result);
                pace.answered(requests_[index].url, answers_[index]);
                // The limit only ever shrinks: from 4 to 2 when pace says 2. Transfers already
                // running above it are not stopped; no new one starts until fewer than 2 run.
                atOnce = std::min(atOnce, pace.atOnce());
            }
            const bool slotFree = next < requests_.size() && running_.size() < atOnce;
            // Waits only when nothing more can be started and something is in flight; kPollMs caps
            // the wait so libcurl's timers are looked at again.
            if (!slotFree && !running_.empty() && stillRunning > 0 &&
                curl_multi_poll(lane_.multi(), nullptr, 0, kPollMs, nullptr) != CURLM_OK) {
                abandonRunning();
            }
        }
        // Moved out, so a second run() would return empty answers.
        return std::move(answers_);
    }

private:
    // Completion messages name only the easy handle, so each handle maps back to its request's
    // index and its Transfer.
    struct Running {
        size_t index;
        std::unique_ptr<Transfer> transfer;
    };

    void start(size_t index)
    {
        const HttpRequest &request = requests_[index];
        // Asking by method and body presence lets the lane hand back a handle already set up for
        // the same kind of request.
        CURL *handle = lane_.takeHandle(request.method, request.jsonBody != nullptr);
        if (handle == nullptr) {
            answers_[index].reason = "no curl handle";
            return;
        }
        // Without a shared deadline, each request's time counts from its own start, not from the
        // batch's.
        const Deadline deadline = deadline_ ? *deadline_ : deadlineAfter(kExchangeTimeLimit);
        auto transfer =
            std::make_unique<Transfer>(service_, handle, request.method, request.url, request.jsonBody, deadline);
        transfer->addRequestHeaders(request.headers);
        // The Transfer is destroyed before its handle goes back to the lane, so the handle is not
        // reused while a Transfer still refers to it.
        if (curl_multi_add_handle(lane_.multi(), handle) != CURLM_OK) {
            transfer.reset();
            lane_.giveBack(handle);
            answers_[index].reason = "no curl handle";
            return;
        }
        running_.emplace(handle, Running{index, std::move(transfer)});
    }

    // The multi handle itself failed: what runs on it will not end by itself.
    void abandonRunning()
    {
        while (!running_.empty()) {
            finish(running_.begin()->first, CURLE_FAILED_INIT);
        }
    }

    // The handle must be one this run started. The answer is taken first, then the handle leaves
    // the multi and its Transfer before the lane may hand it out again.
    size_t finish(CURL *handle, CURLcode code)
    {
        auto found = running_.find(handle);
        Running done = std::move(found->second);
        running_.erase(found);
        answers_[done.index] = done.transfer->finish(code);
        curl_multi_remove_handle(lane_.multi(), handle);
        done.transfer.reset();
        lane_.giveBack(handle);
        return done.index;
    }

    const Service &service_;
    Lane &lane_;
    const std::vector<HttpRequest> &requests_;
    std::optional<Deadline> deadline_;
    std::vector<HttpAnswer> answers_;
    std::map<CURL *, Running> running_;
};

// A single request is a batch of one. deadline: for every request; none
// gives each an exchange's time from its start.
std::vector<HttpAnswer> runBatch(const Service &service, const std::vector<HttpRequest> &requests,
                                 std::optional<Deadline> deadline)
{
    // An empty list takes no lane and never waits.
    if (requests.empty()) {
        return {};
    }
    // Waiting for a lane counts towards the first request's time.
    LaneLease lease(requests.front().url, service.certificateFingerprint(),
                    deadline ? *deadline : deadlineAfter(kExchangeTimeLimit));
    // A lane without a multi handle answers every request with the same reason, one answer per
    // request.
    if (lease.get()->multi() == nullptr) {
        std::vector<HttpAnswer> answers(requests.size());
        for (HttpAnswer &answer : answers) {
            answer.reason = "no curl handle";
        }
        return answers;
    }
    // The lease ends only after run() returns, so the lane goes back to the pool with every handle
    // already given back.
    return BatchRun(service, *lease.get(), requests, deadline).run();
}

class CurlTransport final : public HttpTransport {
public:
    HttpAnswer perform(const Service &service, const HttpRequest &request, Deadline deadline) override
    {
        // One request in gives exactly one answer, so front() always exists.
        return std::move(runBatch(service, {request}, deadline).front());
    }

    std::vector<HttpAnswer> performTogether(const Service &service, const std::vector<HttpRequest> &requests) override
    {
        // No shared deadline: each request gets an exchange's time from its own start.
        return runBatch(service, requests, std::nullopt);
    }

    std::unique_ptr<ByteStream> openStream(const Service &service, const HttpRequest &request, Deadline headBy,
                                           Deadline endBy, HttpAnswer &head) override
    {
        return openCurlStream(service, request, headBy, endBy, head);
    }
};

}  // namespace

std::shared_ptr<HttpTransport> curlTransport()
{
    // One transport for the whole process, built on first call.
    static const std::shared_ptr<HttpTransport> transport = std::make_shared<CurlTransport>();
    return transport;
}

// The seam of transport.h: curl unless a test says otherwise.
namespace {

quarn::TestSeam<std::shared_ptr<HttpTransport>> &newServicesTransport()
{
    static quarn::TestSeam<std::shared_ptr<HttpTransport>> transport{curlTransport()};
    return transport;
}

}  // namespace

void useTransportForNewServices(std::shared_ptr<HttpTransport> transport)
{
    // A null transport is never stored: it resets the seam instead.
    if (transport == nullptr) {
        newServicesTransport().reset();
    } else {
        newServicesTransport().set(std::move(transport));
    }
}

std::shared_ptr<HttpTransport> transportForNewServices() { return newServicesTransport().get(); }

}  // namespace redfish
