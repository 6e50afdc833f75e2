// SPDX-License-Identifier: Apache-2.0
// An in-memory BMC behind the client layer's transport: answers scripted per
// method and target, a tree of JSON resources for the GETs nothing scripted,
// and every request recorded. Requests made together run as the batch's pace
// allows, one after another, so that how many were in flight is known.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/json_ref.h"
#include "redfish/client/transport.h"

namespace testing_support {

struct FakeRequest {
    std::string method;
    std::string url;
    std::string target;       // path and query, as sent
    std::string body;         // "" for none
    std::string credentials;  // "Basic user", "Bearer token", "X-Auth-Token token", or "" when none went
    size_t othersInFlight = 0;  // requests of its batch started and not yet answered
};

// An answer with an HTTP status; a JSON body unless contentType says otherwise.
redfish::HttpAnswer httpAnswer(long status, std::string body = "", std::string location = "");
// No HTTP status came back.
redfish::HttpAnswer noAnswer(redfish::ExchangeResult result, std::string reason);

class FakeTransport : public redfish::HttpTransport {
public:
    // Every index.json below a mockup folder (a bundled simulator tree), the
    // folder's own as /redfish/v1, as the simulator serves them.
    void loadTree(const std::string &folder);
    // A resource for GETs of the path ("/redfish/v1/Systems/1"); removed by "".
    void setResource(const std::string &path, const std::string &json);

    // Answers to method and target (path with any query, as sent), given in
    // order; the last one repeats. They come before the tree.
    void script(const std::string &method, const std::string &target, std::vector<redfish::HttpAnswer> answers);
    // Answers to every request nothing scripted answers, in order; past the
    // last the BMC is gone (connection refused). The tree is not asked.
    void serveInOrder(std::vector<redfish::HttpAnswer> answers);

    std::vector<FakeRequest> requests() const;
    // Targets of the recorded requests, "METHOD target" each.
    std::vector<std::string> asked() const;
    // Forgets the recorded requests, the scripted answers and the tree.
    void reset();

    redfish::HttpAnswer perform(const redfish::Service &service, const redfish::HttpRequest &request,
                                redfish::Deadline deadline) override;
    std::vector<redfish::HttpAnswer> performTogether(const redfish::Service &service,
                                                     const std::vector<redfish::HttpRequest> &requests) override;

private:
    redfish::HttpAnswer serve(const redfish::Service &service, const redfish::HttpRequest &request,
                              size_t othersInFlight);
    redfish::HttpAnswer fromTree(const std::string &method, const std::string &target) const;

    mutable std::mutex mutex_;
    std::map<std::string, quarn::JsonRef> resources_;  // by path, without a trailing slash
    std::map<std::pair<std::string, std::string>, std::deque<redfish::HttpAnswer>> scripted_;
    bool inOrder_ = false;
    std::deque<redfish::HttpAnswer> inOrderAnswers_;
    std::vector<FakeRequest> requests_;
};

}  // namespace testing_support
