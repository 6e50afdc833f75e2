// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/path_resolver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "redfish/client/collection_pages.h"
#include "redfish/client/exchange_policy.h"
#include "redfish/client/query_negotiation.h"
#include "redfish/client/read_ahead.h"
#include "redfish/client/redfish_keys.h"
#include "redfish/client/root_cache.h"
#include "redfish/client/service.h"

namespace redfish {
namespace {

// Failure that no exchange reported: the next step could not start.
Outcome notResolved()
{
    Outcome outcome;
    outcome.exchange.result = ExchangeResult::Failed;
    outcome.exchange.reason = "out of memory";
    return outcome;
}

// What a JSON value is, for a reason that says why a step did not apply.
const char *kindOf(json_t *value)
{
    switch (value != nullptr ? json_typeof(value) : JSON_NULL) {
    case JSON_OBJECT:
        return "an object";
    case JSON_ARRAY:
        return "an array";
    case JSON_STRING:
        return "a string";
    case JSON_INTEGER:
    case JSON_REAL:
        return "a number";
    case JSON_TRUE:
    case JSON_FALSE:
        return "a boolean";
    default:
        return "null";
    }
}

std::string quoted(const std::string &text) { return "\"" + text + "\""; }

// A place inside a resource, written as Redfish writes one: "/redfish/v1/Systems/1#/Status".
std::string inside(std::string where, const std::string &step)
{
    if (where.find('#') != std::string::npos) {
        return where + "/" + step;
    }
    while (where.size() > 1 && where.back() == '/') {
        where.pop_back();
    }
    return where + "#/" + step;
}

class Resolver {
public:
    // where: the resource the first step starts in, for reasons.
    // finalRead: how the link the last step names is read, when not plainly.
    Resolver(Service *service, std::string where, LinkRead finalRead = {})
        : service_(service), where_(std::move(where)), finalRead_(std::move(finalRead))
    {
    }

    Outcome run(quarn::JsonRef start, const std::vector<PathStep> &steps)
    {
        quarn::JsonRef current = std::move(start);
        bool endedOnName = false;
        std::string lastName;
        for (const PathStep &step : steps) {
            lookup_ = {};
            collectionRead_ = false;
            const bool searches = step.selector == PathStep::Selector::Filter;
            if (!step.name.empty() && searches && step.property == "Id") {
                const Search search = searchByFilter(current, step.name, step.value);
                if (search == Search::Failed) {
                    return std::move(failure_);
                }
                if (search == Search::Found) {
                    endedOnName = false;
                    continue;
                }
            }
            if (!step.name.empty()) {
                const bool endsPath = &step == &steps.back() && step.selector == PathStep::Selector::None;
                const LinkKind kind = endsPath ? LinkKind::Final : searches ? LinkKind::Collection : LinkKind::Plain;
                if (!lookUpName(current, step.name, kind)) {
                    return std::move(failure_);
                }
                if (lookup_.refusedIfFound) {
                    markQueryRefused(*service_, *lookup_.refusedIfFound);
                }
                endedOnName = true;
                lastName = step.name;
            }
            if (step.selector == PathStep::Selector::Index) {
                if (!select(current, step.index)) {
                    return std::move(failure_);
                }
                endedOnName = false;
            } else if (step.selector == PathStep::Selector::Filter) {
                if (!filter(current, step.property, step.value)) {
                    return std::move(failure_);
                }
                endedOnName = false;
            }
        }
        // A leaf reached by name keeps its name, so the caller can tell what it
        // read, and it renders like any other answer.
        const bool leaf = !json_is_object(current.get()) && !json_is_array(current.get());
        if (endedOnName && leaf) {
            quarn::JsonRef wrapped = quarn::JsonRef::adopt(json_object());
            if (!wrapped || json_object_set(wrapped.get(), lastName.c_str(), current.get()) != 0) {
                return notResolved();
            }
            current = std::move(wrapped);
        }
        Outcome outcome;
        outcome.payload = makeJsonPayload(std::move(current), service_);
        outcome.success = static_cast<bool>(outcome.payload);
        if (!outcome.success) {
            return notResolved();
        }
        outcome.status = lastStatus_;
        outcome.exchange = lastExchange_;
        return outcome;
    }

    // The first link followed from the start answered 404: a stale root.
    bool firstLinkGone() const { return firstLinkGone_; }
    // How many resources the resolution read from the BMC.
    size_t fetches() const { return fetches_; }
    // Which step did not resolve and why, when every request was answered; else "".
    const std::string &reason() const { return reason_; }

    // How a link is read: plainly, as the caller reads the last one, or as a
    // collection about to be searched (its members with it where the BMC expands).
    enum class LinkKind { Plain, Final, Collection };

    // Reads one resource (a collection with all its pages).
    bool fetch(const std::string &uri, quarn::JsonRef &out, LinkKind kind = LinkKind::Plain)
    {
        if (service_ == nullptr) {
            return fail(uri + " is a link, and there is no service to read it with");
        }
        Outcome outcome;
        if (kind == LinkKind::Final && finalRead_) {
            outcome = finalRead_(uri);
        } else if (kind == LinkKind::Collection) {
            CollectionRead read(*service_, ahead());
            outcome = read(uri);
            collectionRead_ = true;
        } else {
            outcome = exchange(*service_, "GET", uri, nullptr);
        }
        const bool first = fetches_++ == 0;
        if (!outcome.success || !outcome.payload || outcome.payload->json == nullptr) {
            firstLinkGone_ = first && outcome.status == 404;
            if (outcome.success) {
                outcome.success = false;  // a read that brought nothing back
            }
            reason_.clear();  // the exchange's record says what went wrong
            failure_ = std::move(outcome);
            return false;
        }
        lastStatus_ = outcome.status;
        lastExchange_ = outcome.exchange;
        where_ = uri;
        out = quarn::JsonRef::borrow(outcome.payload->json);
        if (isPaged(out.get())) {
            Outcome failedPage;
            out = withAllPages(*service_, out.get(), failedPage);
            if (!out) {
                reason_.clear();
                failure_ = std::move(failedPage);
                return false;
            }
        }
        return true;
    }

    Outcome takeFailure() { return std::move(failure_); }

private:
    // A step that did not resolve although every request was answered: the
    // failure carries the last answered status, not a transport failure's.
    bool fail(std::string reason)
    {
        reason_ = std::move(reason);
        failure_ = Outcome{};
        failure_.status = lastStatus_;
        return false;
    }

    // Replaces a link by the resource it names.
    bool expand(quarn::JsonRef &value, LinkKind kind = LinkKind::Plain)
    {
        const char *uri = linkUri(value.get());
        if (uri == nullptr) {
            return true;
        }
        quarn::JsonRef fetched;
        if (!fetch(uri, fetched, kind)) {
            return false;
        }
        value = std::move(fetched);
        return true;
    }

    // Steps into a member of the current object, fetching it when it is a link.
    bool enter(quarn::JsonRef &current, const std::string &name, LinkKind kind)
    {
        if (!json_is_object(current.get())) {
            return fail("no property " + quoted(name) + " in " + where_ + ": " + kindOf(current.get()) +
                        ", not an object");
        }
        json_t *member = json_object_get(current.get(), name.c_str());
        if (member == nullptr) {
            return fail("no property " + quoted(name) + " in " + where_);
        }
        current = quarn::JsonRef::borrow(member);
        where_ = inside(where_, name);
        return expand(current, kind);
    }

    bool lookUpName(quarn::JsonRef &current, const std::string &name, LinkKind kind)
    {
        const bool nested = name.find('.') != std::string::npos && json_is_object(current.get()) &&
                            json_object_get(current.get(), name.c_str()) == nullptr;
        if (!nested) {
            return enter(current, name, kind);
        }
        // "Status.Health": a nested path written with dots.
        size_t start = 0;
        while (start <= name.size()) {
            const size_t dot = name.find('.', start);
            const std::string part = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            if (!enter(current, part, dot == std::string::npos ? kind : LinkKind::Plain)) {
                return false;
            }
            if (dot == std::string::npos) {
                break;
            }
            start = dot + 1;
        }
        return true;
    }

    // "3 members of /redfish/v1/Systems", "2 elements of /redfish/v1/Systems/1#/Boot/BootOrder".
    std::string countOf(json_t *container, json_t *list) const
    {
        const size_t count = json_array_size(list);
        const std::string noun = json_is_array(container) ? " element" : " member";
        return std::to_string(count) + noun + (count == 1 ? "" : "s") + " of " + where_;
    }

    // Where the i-th entry of the list sits when it is not a link of its own.
    std::string entryPlace(const std::string &listPlace, json_t *container, size_t i) const
    {
        const std::string index = std::to_string(i);
        return inside(listPlace, json_is_array(container) ? index : std::string(kMembers) + "/" + index);
    }

    static std::string notAList(json_t *value)
    {
        return std::string(kindOf(value)) + ", not a collection or an array";
    }

    bool select(quarn::JsonRef &current, size_t index)
    {
        const std::string wanted = "index " + std::to_string(index);
        json_t *list = entriesOf(current.get());
        if (list == nullptr) {
            return fail("no " + wanted + " in " + where_ + ": " + notAList(current.get()));
        }
        json_t *entry = json_array_get(list, index);
        if (entry == nullptr) {
            return fail(wanted + " is past the " + countOf(current.get(), list));
        }
        where_ = entryPlace(where_, current.get(), index);
        current = quarn::JsonRef::borrow(entry);
        return expand(current);
    }

    static bool matches(json_t *candidate, const std::string &property, const std::string &value)
    {
        json_t *actual = json_object_get(candidate, property.c_str());
        if (json_is_string(actual)) {
            return value == json_string_value(actual);
        }
        if (json_is_integer(actual)) {
            if (value.empty()) {
                return false;
            }
            errno = 0;
            char *end = nullptr;
            const long long number = std::strtoll(value.c_str(), &end, 10);
            return errno == 0 && *end == '\0' && number == json_integer_value(actual);
        }
        return false;
    }

    static bool uriEndsWithValue(json_t *entry, const std::string &value)
    {
        const char *uri = json_string_value(json_object_get(entry, kOdataId));
        if (uri == nullptr) {
            return false;
        }
        const std::string suffix = "/" + value;
        const size_t length = std::strlen(uri);
        return length >= suffix.size() && suffix == uri + (length - suffix.size());
    }

    bool filter(quarn::JsonRef &current, const std::string &property, const std::string &value)
    {
        const std::string wanted = "member with " + property + " " + quoted(value);
        json_t *list = entriesOf(current.get());
        if (list == nullptr) {
            return fail("no " + wanted + " in " + where_ + ": " + notAList(current.get()));
        }
        quarn::JsonRef keep = current;  // the list lives in it
        const std::string listPlace = where_;
        const size_t count = json_array_size(list);
        size_t likely = count;
        for (size_t i = 0; i < count; ++i) {
            if (uriEndsWithValue(json_array_get(list, i), value)) {
                likely = i;
                break;
            }
        }
        std::vector<bool> tried(count, false);
        auto tryEntry = [&](size_t i, bool &error) {
            tried[i] = true;
            quarn::JsonRef candidate = quarn::JsonRef::borrow(json_array_get(list, i));
            where_ = entryPlace(listPlace, keep.get(), i);
            if (!expand(candidate)) {
                error = true;
                return false;
            }
            if (json_is_object(candidate.get()) && matches(candidate.get(), property, value)) {
                current = std::move(candidate);
                return true;
            }
            return false;
        };
        bool error = false;
        if (likely < count && tryEntry(likely, error)) {
            return true;
        }
        if (error) {
            return false;
        }
        auto notFound = [&] {
            where_ = listPlace;
            return fail("no " + wanted + " among " + countOf(keep.get(), list));
        };
        std::optional<ReadAhead> ahead;
        if (service_ != nullptr) {
            ahead.emplace(*service_);
        }
        // No member URI names the id: the BMC may say which member has it.
        const char *collection = json_string_value(json_object_get(keep.get(), kOdataId));
        if (ahead && collection != nullptr && likely == count && count > 0 && property == "Id") {
            // A collection read for this search has been asked already for
            // the member and for its members whole.
            MemberByIdHint hint;
            if (lookup_.said == FilteredLookup::Said::None) {
                hint.found = MemberByIdHint::Found::None;
            } else if (!collectionRead_) {
                hint = askForMemberById(*service_, collection, value, *ahead);
            }
            if (hint.found == MemberByIdHint::Found::None) {
                return notFound();
            }
            if (hint.found == MemberByIdHint::Found::First) {
                const size_t named = indexOfLink(list, hint.uri);
                if (named < count && tryEntry(named, error)) {
                    return true;
                }
                if (error) {
                    return false;
                }
                markQueryRefused(*service_, QueryForm::Filter);  // it named a member without the id
            }
        }
        // The rest in member order, read ahead in waves; the first match wins.
        size_t readAheadUpTo = 0;
        for (size_t i = 0; i < count; ++i) {
            if (tried[i]) {
                continue;
            }
            if (ahead && i >= readAheadUpTo) {
                readAheadUpTo = readAhead(*ahead, list, i, tried);
            }
            if (tryEntry(i, error)) {
                return true;
            }
            if (error) {
                return false;
            }
        }
        return notFound();
    }

    enum class Search { NotAnswered, Found, Failed };

    // "Systems[Id=x]" where the BMC filters: the member in one request, before
    // the collection is read. The member must have the id; a BMC that named
    // another is not asked to filter again, and the collection is read.
    Search searchByFilter(quarn::JsonRef &current, const std::string &name, const std::string &id)
    {
        const char *collection = json_is_object(current.get())
                                     ? linkUri(json_object_get(current.get(), name.c_str()))
                                     : nullptr;
        if (service_ == nullptr || collection == nullptr) {
            return Search::NotAnswered;
        }
        lookup_ = askFilteredCollection(*service_, collection, id, ahead());
        if (lookup_.said != FilteredLookup::Said::Member) {
            return Search::NotAnswered;
        }
        const std::string place = where_;
        ahead().fetch({lookup_.memberUri});  // kept, so the collection's own search reads it at no cost
        ++fetches_;                           // the filtered read: a 404 of the member is no stale root
        quarn::JsonRef member;
        if (!fetch(lookup_.memberUri, member)) {
            return Search::Failed;
        }
        if (json_is_object(member.get()) && matches(member.get(), "Id", id)) {
            current = std::move(member);
            return Search::Found;
        }
        markQueryRefused(*service_, QueryForm::Filter);
        where_ = place;
        lookup_ = {};
        return Search::NotAnswered;
    }

    ReadAhead &ahead()
    {
        if (!ahead_) {
            ahead_.emplace(*service_);
        }
        return *ahead_;
    }

    static size_t indexOfLink(json_t *list, const std::string &uri)
    {
        const size_t count = json_array_size(list);
        for (size_t i = 0; i < count; ++i) {
            const char *link = json_string_value(json_object_get(json_array_get(list, i), kOdataId));
            if (link != nullptr && uri == link) {
                return i;
            }
        }
        return count;
    }

    // Fetches the links of the next untried entries from `from` on together,
    // as many as are read at once; returns where the next wave starts.
    static size_t readAhead(ReadAhead &ahead, json_t *list, size_t from, const std::vector<bool> &tried)
    {
        std::vector<std::string> wave;
        size_t i = from;
        for (; i < json_array_size(list) && wave.size() < kMaxReadsAtOnce; ++i) {
            if (const char *uri = linkUri(json_array_get(list, i)); uri != nullptr && !tried[i]) {
                wave.emplace_back(uri);
            }
        }
        ahead.fetch(wave);
        return i;
    }

    Service *service_;
    std::string where_;
    LinkRead finalRead_;
    Outcome failure_;
    std::string reason_;
    uint16_t lastStatus_ = 200;
    ExchangeRecord lastExchange_;  // none while nothing was read from the BMC
    size_t fetches_ = 0;
    bool firstLinkGone_ = false;
    // The search the current step makes: kept answers live as long as the resolution.
    std::optional<ReadAhead> ahead_;
    FilteredLookup lookup_;
    bool collectionRead_ = false;
};

// A failure that no exchange explains says which step did not resolve and why.
Outcome finished(const Resolver &resolver, Outcome outcome)
{
    if (!outcome.success && !resolver.reason().empty()) {
        outcome.exchange = ExchangeRecord{};
        outcome.exchange.result = ExchangeResult::NotResolved;
        outcome.exchange.httpStatus = outcome.status;
        outcome.exchange.reason = resolver.reason();
    }
    return outcome;
}

}  // namespace

Outcome resolveFromRoot(Service &service, const Steps &steps, const LinkRead &finalRead)
{
    if (quarn::JsonRef cached = cachedRoot(service)) {
        Resolver resolver(&service, service.rootUri(), finalRead);
        Outcome outcome = resolver.run(std::move(cached), steps);
        // Only what crossed a link came from the BMC now. An answer taken
        // from the cached root itself, a step the cached root lacks, or a
        // link from it that is gone: the root is read again, once.
        if (resolver.firstLinkGone()) {
            forgetRoot(service.baseUrl());
        } else if (resolver.fetches() > 0) {
            return finished(resolver, std::move(outcome));
        }
    }
    quarn::JsonRef root;
    Resolver reader(&service, service.rootUri());
    if (!reader.fetch(service.rootUri(), root)) {
        return finished(reader, reader.takeFailure());
    }
    storeRoot(service, root);
    Resolver resolver(&service, service.rootUri(), finalRead);
    return finished(resolver, resolver.run(std::move(root), steps));
}

Outcome resolveBelow(Service *service, json_t *start, const Steps &steps)
{
    if (start == nullptr) {
        return notResolved();
    }
    const char *self = json_string_value(json_object_get(start, kOdataId));
    Resolver resolver(service, self != nullptr ? self : "the payload");
    return finished(resolver, resolver.run(quarn::JsonRef::borrow(start), steps));
}

}  // namespace redfish
