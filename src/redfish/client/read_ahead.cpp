// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/read_ahead.h"

#include <algorithm>
#include <deque>
#include <set>

#include "core/json_ref.h"
#include "redfish/client/collection_pages.h"
#include "redfish/client/origin.h"
#include "redfish/client/path.h"
#include "redfish/client/payload.h"
#include "redfish/client/service.h"
#include "redfish/client/exchange_policy.h"

namespace redfish {
namespace {

bool is2xx(const HttpAnswer &answer)
{
    // An answer counts only when the exchange was answered and its status is within 200 to 299.
    return answer.result == ExchangeResult::Answered && answer.status >= 200 && answer.status <= 299;
}

// A kept answer's resource, when a path may go on through it.
quarn::JsonRef resourceOf(const HttpAnswer *answer)
{
    if (answer == nullptr || !is2xx(*answer) || answer->body.empty()) {
        return {};
    }
    // A body that fails to parse gives a null value, which is not an object, so the walk stops
    // there.
    quarn::JsonRef json = quarn::JsonRef::adopt(json_loadb(answer->body.data(), answer->body.size(), 0, nullptr));
    // A paged collection yields nothing, so the walk stops at it and leaves it to the plain read.
    if (!json_is_object(json.get()) || isPaged(json.get())) {
        return {};
    }
    return json;
}

// One path below one start, walked as far as the answers at hand go.
struct Walk {
    struct Move {
        // An empty name marks an index move into the entries of an array or collection.
        std::string name;  // empty: the index
        size_t index = 0;
    };

    quarn::JsonRef current;
    std::deque<Move> moves;

    // Each step becomes a name move, then an index move when it selects by index, in path order.
    Walk(json_t *start, const std::vector<PathStep> &steps) : current(quarn::JsonRef::borrow(start))
    {
        for (const PathStep &step : steps) {
            if (!step.name.empty()) {
                moves.push_back(Move{step.name});
            }
            if (step.selector == PathStep::Selector::Index) {
                moves.push_back(Move{"", step.index});
            } else if (step.selector == PathStep::Selector::Filter) {
                return;  // the walk ends before it: a filter's choice is left to the plain read
            }
        }
    }

    // Goes on until the walk needs a link that is not at hand (its URL), or
    // ends ("").
    std::string advance(const Service &service, const std::set<std::string> &asked)
    {
        while (current) {
            // A link resolves to its kept answer's resource and the loop goes on from there;
            // anything else takes the next move.
            if (const char *uri = linkUri(current.get())) {
                const std::string url = urlBelow(service.baseUrl(), uri);
                const HttpAnswer *kept = ReadAhead::atHand(service, url);
                if (kept == nullptr) {
                    // A link not yet asked is handed back for fetching; one already asked but
                    // still not kept was skipped by fetch, so the walk ends.
                    if (asked.count(url) == 0) {
                        return url;
                    }
                    current = {};  // asked, yet nothing kept: another origin
                    break;
                }
                current = resourceOf(kept);
                continue;
            }
            if (moves.empty()) {
                break;
            }
            step();
        }
        return {};
    }

private:
    void step()
    {
        Move move = std::move(moves.front());
        moves.pop_front();
        if (move.name.empty()) {
            // An index past the end, or a value with no entries, ends the walk.
            json_t *entry = json_array_get(entriesOf(current.get()), move.index);
            current = entry != nullptr ? quarn::JsonRef::borrow(entry) : quarn::JsonRef();
            return;
        }
        json_t *member = json_object_get(current.get(), move.name.c_str());
        if (member == nullptr && move.name.find('.') != std::string::npos && json_is_object(current.get())) {
            // "Status.Health": a nested path written with dots.
            std::vector<std::string> parts;
            // "Status.Health" splits into "Status" and "Health"; "a..b" gives an empty part and
            // ends the walk.
            for (size_t start = 0, dot = 0; dot != std::string::npos; start = dot + 1) {
                dot = move.name.find('.', start);
                parts.push_back(move.name.substr(start, dot == std::string::npos ? dot : dot - start));
            }
            if (std::find(parts.begin(), parts.end(), "") != parts.end()) {
                current = {};  // no such property: the plain read says so
                return;
            }
            // The parts are pushed to the front in reverse, so they are taken in their written
            // order before the remaining moves.
            for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
                moves.push_front(Move{std::move(*part)});
            }
            return;
        }
        current = member != nullptr ? quarn::JsonRef::borrow(member) : quarn::JsonRef();
    }
};

}  // namespace

// Each ReadAhead registers itself on the service's list for its lifetime; lookups search from the
// newest registered.
ReadAhead::ReadAhead(Service &service) : service_(service) { service_.readAheads().push_back(this); }

ReadAhead::~ReadAhead()
{
    std::vector<ReadAhead *> &scopes = service_.readAheads();
    // The search runs from the back, so the newest entry for this object is removed;
    // std::next(self).base() is the forward iterator to that same element.
    const auto self = std::find(scopes.rbegin(), scopes.rend(), this);
    if (self != scopes.rend()) {
        scopes.erase(std::next(self).base());
    }
}

const HttpAnswer *ReadAhead::atHand(const Service &service, const std::string &url)
{
    const std::vector<ReadAhead *> &scopes = service.readAheads();
    // The newest registered scope is searched first, so its answer shadows an older scope's answer
    // for the same URL.
    for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
        const auto kept = (*scope)->kept_.find(url);
        if (kept != (*scope)->kept_.end()) {
            return &kept->second;
        }
    }
    return nullptr;
}

void ReadAhead::fetch(const std::vector<std::string> &uris)
{
    std::vector<std::string> urls;
    for (const std::string &uri : uris) {
        std::string url = urlBelow(service_.baseUrl(), uri);
        // URLs of another origin, those already kept by any scope, and duplicates within this call
        // are left out.
        if (sameOrigin(service_.baseUrl(), url) && atHand(service_, url) == nullptr &&
            std::find(urls.begin(), urls.end(), url) == urls.end()) {
            urls.push_back(std::move(url));
        }
    }
    if (urls.empty()) {
        return;
    }
    std::vector<HttpRequest> requests;
    requests.reserve(urls.size());
    for (const std::string &url : urls) {
        requests.push_back(HttpRequest{"GET", url, nullptr, {}});
    }
    std::vector<HttpAnswer> answers = service_.transport().performTogether(service_, requests);
    // Answers are paired with urls by position, so each answer is stored under the URL at its own
    // index.
    for (size_t i = 0; i < answers.size(); ++i) {
        // A new answer replaces an earlier one kept for the same URL.
        kept_.insert_or_assign(urls[i], std::move(answers[i]));
    }
}

void ReadAhead::keep(const std::string &uri, HttpAnswer answer)
{
    const std::string url = urlBelow(service_.baseUrl(), uri);
    // An answer for another origin is dropped without notice.
    if (sameOrigin(service_.baseUrl(), url)) {
        kept_.insert_or_assign(url, std::move(answer));
    }
}

void ReadAhead::follow(const std::vector<redfishPayload *> &starts, const std::vector<std::string> &paths)
{
    // One walk is made for each parseable path from each start that holds JSON; unparseable paths
    // are skipped.
    std::vector<Walk> walks;
    for (const std::string &path : paths) {
        const auto steps = parsePath(path);
        if (!steps) {
            continue;
        }
        for (redfishPayload *start : starts) {
            if (start != nullptr && start->json != nullptr) {
                walks.emplace_back(start->json, *steps);
            }
        }
    }
    std::set<std::string> asked;
    // Each round advances every walk to the next link it lacks, then fetches those links together;
    // asked stops a link from being fetched twice, and the loop ends when no walk needs one.
    for (;;) {
        std::vector<std::string> level;
        for (Walk &walk : walks) {
            std::string url = walk.advance(service_, asked);
            if (!url.empty() && std::find(level.begin(), level.end(), url) == level.end()) {
                level.push_back(std::move(url));
            }
        }
        if (level.empty()) {
            return;
        }
        asked.insert(level.begin(), level.end());
        fetch(level);
    }
}

std::optional<HttpAnswer> takeReadAhead(const Service &service, const std::string &url)
{
    const std::vector<ReadAhead *> &scopes = service.readAheads();
    for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
        auto &kept = (*scope)->kept_;
        const auto found = kept.find(url);
        if (found == kept.end()) {
            continue;
        }
        // A 2xx answer stays kept and is returned as a copy, so later reads find it too.
        if (is2xx(found->second)) {
            return found->second;
        }
        // Any other answer is handed out once and removed, so the next read of that URL asks the
        // BMC again.
        HttpAnswer once = std::move(found->second);
        kept.erase(found);
        return once;
    }
    return std::nullopt;
}

}  // namespace redfish
