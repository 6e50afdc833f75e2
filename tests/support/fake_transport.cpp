// SPDX-License-Identifier: Apache-2.0
#include "support/fake_transport.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "redfish/client/client.h"
#include "redfish/client/origin.h"
#include "redfish/client/origin_back_off.h"
#include "redfish/client/service.h"

namespace testing_support {
namespace {

constexpr const char *kRoot = "/redfish/v1";

std::string targetOf(const std::string &url)
{
    const size_t scheme = url.find("://");
    const size_t path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return path == std::string::npos ? "/" : url.substr(path);
}

std::string withoutTrailingSlash(std::string path)
{
    // The size check keeps the root "/" whole, while "/a//" becomes "/a".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string percentDecoded(const std::string &text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only '%' followed by two hex digits is decoded, so "%2F" gives '/'. A lone "%" or "%zz"
        // is kept as written.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// The id of "$filter=Id eq 'x'" in a decoded query; false when it has none.
bool filteredId(const std::string &query, std::string &id)
{
    const std::string opening = "$filter=Id eq '";
    const size_t start = query.find(opening);
    if (start == std::string::npos) {
        return false;
    }
    id.clear();
    for (size_t i = start + opening.size(); i < query.size(); ++i) {
        if (query[i] == '\'') {
            // A doubled quote stands for one quote, so "Id eq 'a''b'" gives a'b. A value with no
            // closing quote returns false.
            if (i + 1 < query.size() && query[i + 1] == '\'') {
                id += '\'';
                ++i;
                continue;
            }
            return true;
        }
        id += query[i];
    }
    return false;
}

std::string credentialsFor(const redfish::Service &service, const std::string &url)
{
    // Credentials are recorded only for URLs of the service's own origin, so a request elsewhere
    // records "".
    if (!redfish::sameOrigin(service.baseUrl(), url)) {
        return {};
    }
    switch (service.authKind()) {
    // Basic records the user name alone, never the password.
    case redfish::kAuthBasic: return "Basic " + service.userName();
    case redfish::kAuthBearer: return "Bearer " + service.token();
    case redfish::kAuthSession: return "X-Auth-Token " + service.token();
    default: return {};
    }
}

std::string dumped(json_t *json)
{
    char *text = json_dumps(json, JSON_COMPACT);
    std::string body = text != nullptr ? text : "";
    std::free(text);
    return body;
}

}  // namespace

redfish::HttpAnswer httpAnswer(long status, std::string body, std::string location)
{
    redfish::HttpAnswer answer;
    answer.result = redfish::ExchangeResult::Answered;
    answer.status = status;
    answer.contentType = "application/json";
    answer.body = std::move(body);
    answer.location = std::move(location);
    return answer;
}

redfish::HttpAnswer noAnswer(redfish::ExchangeResult result, std::string reason)
{
    redfish::HttpAnswer answer;
    answer.result = result;
    answer.reason = std::move(reason);
    // Only ConnectFailed counts as refused or reset; the other results leave it false.
    answer.connectionRefusedOrReset = result == redfish::ExchangeResult::ConnectFailed;
    return answer;
}

void FakeTransport::loadTree(const std::string &folder)
{
    namespace fs = std::filesystem;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename() != "index.json") {
            continue;
        }
        // For folder/Systems/1/index.json this gives "Systems/1", so the path is
        // "/redfish/v1/Systems/1". The folder's own file gives ".", which maps to kRoot.
        const std::string below = fs::relative(entry.path().parent_path(), folder).generic_string();
        const std::string path = below == "." ? kRoot : std::string(kRoot) + "/" + below;
        json_error_t error;
        // A file that fails to parse yields null, which the object check rejects with a throw.
        quarn::JsonRef json = quarn::JsonRef::adopt(json_load_file(entry.path().c_str(), 0, &error));
        if (!json_is_object(json.get())) {
            throw std::runtime_error(entry.path().string() + ": not a JSON object");
        }
        json_object_del(json.get(), "@Redfish.Copyright");
        // An @odata.id already in the file wins over the one derived from its folder.
        if (json_object_get(json.get(), "@odata.id") == nullptr) {
            json_object_set_new(json.get(), "@odata.id", json_string(path.c_str()));
        }
        const std::lock_guard lock(mutex_);
        resources_[path] = std::move(json);
    }
}

void FakeTransport::setResource(const std::string &path, const std::string &json)
{
    const std::lock_guard lock(mutex_);
    // An empty string removes the resource; any other text must parse or the call throws.
    if (json.empty()) {
        resources_.erase(withoutTrailingSlash(path));
        return;
    }
    quarn::JsonRef parsed = quarn::JsonRef::adopt(json_loads(json.c_str(), 0, nullptr));
    if (!parsed) {
        throw std::invalid_argument("not JSON: " + json);
    }
    resources_[withoutTrailingSlash(path)] = std::move(parsed);
}

void FakeTransport::script(const std::string &method, const std::string &target,
                           std::vector<redfish::HttpAnswer> answers)
{
    const std::lock_guard lock(mutex_);
    // Replaces any earlier script for the same method and target.
    scripted_[{method, target}] = std::deque<redfish::HttpAnswer>(answers.begin(), answers.end());
}

void FakeTransport::serveInOrder(std::vector<redfish::HttpAnswer> answers)
{
    const std::lock_guard lock(mutex_);
    inOrder_ = true;
    // Replaces any queued answers. Answers stay in order mode until reset.
    inOrderAnswers_.assign(answers.begin(), answers.end());
}

std::vector<FakeRequest> FakeTransport::requests() const
{
    const std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<std::string> FakeTransport::asked() const
{
    std::vector<std::string> lines;
    // requests() copies under the lock, so this loop runs without holding it.
    for (const FakeRequest &request : requests()) {
        lines.push_back(request.method + " " + request.target);
    }
    return lines;
}

void FakeTransport::reset()
{
    const std::lock_guard lock(mutex_);
    resources_.clear();
    scripted_.clear();
    inOrder_ = false;
    inOrderAnswers_.clear();
    requests_.clear();
}

redfish::HttpAnswer FakeTransport::perform(const redfish::Service &service, const redfish::HttpRequest &request,
                                           redfish::Deadline)
{
    // The deadline is ignored, and a lone request records no others in flight.
    return serve(service, request, 0);
}

std::vector<redfish::HttpAnswer> FakeTransport::performTogether(const redfish::Service &service,
                                                                const std::vector<redfish::HttpRequest> &requests)
{
    std::vector<redfish::HttpAnswer> answers(requests.size());
    if (requests.empty()) {
        return answers;
    }
    // As a real batch would: start while the pace allows, answer the oldest.
    redfish::BatchPace pace(requests.front().url, requests.size());
    std::deque<size_t> running;
    size_t next = 0;
    while (next < requests.size() || !running.empty()) {
        while (next < requests.size() && running.size() < pace.atOnce()) {
            // othersInFlight is the running count at start: with atOnce 3, the first three record
            // 0, 1 and 2.
            answers[next] = serve(service, requests[next], running.size());
            running.push_back(next++);
        }
        const size_t done = running.front();
        running.pop_front();
        pace.answered(requests[done].url, answers[done]);
    }
    return answers;
}

redfish::HttpAnswer FakeTransport::serve(const redfish::Service &service, const redfish::HttpRequest &request,
                                         size_t othersInFlight)
{
    const std::string target = targetOf(request.url);
    const std::lock_guard lock(mutex_);
    // Recorded before any answer is chosen, so even a refused request appears in requests().
    requests_.push_back(FakeRequest{request.method, request.url, target,
                                    request.jsonBody != nullptr ? *request.jsonBody : "",
                                    credentialsFor(service, request.url), othersInFlight});
    // The match uses the whole target, query included, exactly as sent.
    const auto scripted = scripted_.find({request.method, target});
    if (scripted != scripted_.end() && !scripted->second.empty()) {
        redfish::HttpAnswer answer = scripted->second.front();
        // The last scripted answer stays in the deque and repeats.
        if (scripted->second.size() > 1) {
            scripted->second.pop_front();
        }
        return answer;
    }
    if (inOrder_) {
        // In-order answers are used only when no script matched. Once they run out, every request
        // is refused.
        if (inOrderAnswers_.empty()) {
            return noAnswer(redfish::ExchangeResult::ConnectFailed, "no more answers");
        }
        redfish::HttpAnswer answer = std::move(inOrderAnswers_.front());
        inOrderAnswers_.pop_front();
        return answer;
    }
    // fromTree takes no lock of its own and relies on mutex_ being held here.
    return fromTree(request.method, target);
}

// A GET of a resource, its members whole for "$expand" and only those with
// the id for "$filter=Id eq"; any other query is ignored, as some BMCs do.
redfish::HttpAnswer FakeTransport::fromTree(const std::string &method, const std::string &target) const
{
    const size_t mark = target.find('?');
    // The path before '?' is decoded and stripped of trailing slashes. Existence is checked before
    // the method, so an unknown path gives 404 even for a POST.
    const auto found = resources_.find(withoutTrailingSlash(percentDecoded(target.substr(0, mark))));
    if (found == resources_.end()) {
        return httpAnswer(404, R"({"error": {"message": "no such resource"}})");
    }
    if (method != "GET") {
        return httpAnswer(405, R"({"error": {"message": "method not allowed"}})");
    }
    const std::string query = mark == std::string::npos ? "" : percentDecoded(target.substr(mark + 1));
    json_t *members = json_object_get(found->second.get(), "Members");
    std::string id;
    const bool filter = filteredId(query, id);
    const bool expand = query.find("$expand") != std::string::npos;
    if (!json_is_array(members) || (!filter && !expand)) {
        return httpAnswer(200, dumped(found->second.get()));
    }
    // Works on a copy so the stored resource's Members stays untouched.
    quarn::JsonRef answered = quarn::JsonRef::adopt(json_copy(found->second.get()));
    quarn::JsonRef chosen = quarn::JsonRef::adopt(json_array());
    size_t index = 0;
    json_t *member = nullptr;
    json_array_foreach(members, index, member)
    {
        const char *link = json_string_value(json_object_get(member, "@odata.id"));
        // The filter compares the Id of the linked resource, not the member entry. A member whose
        // link is missing from the tree is dropped by a filter but kept as a link under $expand
        // alone.
        const auto resource = link != nullptr ? resources_.find(withoutTrailingSlash(link)) : resources_.end();
        json_t *whole = resource != resources_.end() ? resource->second.get() : nullptr;
        const char *memberId = json_string_value(json_object_get(whole, "Id"));
        if (filter && (memberId == nullptr || memberId != id)) {
            continue;
        }
        // json_array_append adds a reference rather than taking one, so the stored resource stays
        // owned by resources_.
        json_array_append(chosen.get(), expand && whole != nullptr ? whole : member);
    }
    json_object_set(answered.get(), "Members", chosen.get());
    // The count is recomputed from the chosen members.
    json_object_set_new(answered.get(), "Members@odata.count", json_integer(json_array_size(chosen.get())));
    return httpAnswer(200, dumped(answered.get()));
}

}  // namespace testing_support
