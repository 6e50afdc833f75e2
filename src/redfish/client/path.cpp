// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/path.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "redfish/client/collection_pages.h"
#include "redfish/client/redfish_keys.h"
#include "redfish/client/root_cache.h"
#include "redfish/client/service.h"

namespace redfish {
namespace {

bool parseIndex(const std::string &text, size_t &index)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    index = static_cast<size_t>(std::strtoul(text.c_str(), nullptr, 10));
    return true;
}

std::optional<PathStep> parseStep(const std::string &component)
{
    PathStep step;
    const size_t open = component.find('[');
    if (open == std::string::npos) {
        if (component.find(']') != std::string::npos) {
            return std::nullopt;
        }
        step.name = component;
        return step;
    }
    if (component.back() != ']') {
        return std::nullopt;
    }
    step.name = component.substr(0, open);
    const std::string inside = component.substr(open + 1, component.size() - open - 2);
    if (inside.find_first_of("[]") != std::string::npos || step.name.find(']') != std::string::npos) {
        return std::nullopt;
    }
    const size_t equals = inside.find('=');
    if (equals == std::string::npos) {
        step.selector = PathStep::Selector::Index;
        if (!parseIndex(inside, step.index)) {
            return std::nullopt;
        }
        return step;
    }
    step.selector = PathStep::Selector::Filter;
    step.property = inside.substr(0, equals);
    step.value = inside.substr(equals + 1);
    // Only equality is known; anything like "<=", "!=" or an empty name is not.
    if (step.property.empty() || step.property.find_first_of("<>!~") != std::string::npos ||
        step.value.find('=') != std::string::npos) {
        return std::nullopt;
    }
    return step;
}

// Failure that no exchange reported: the next step could not start.
Outcome notResolved() { return Outcome{}; }

class Resolver {
public:
    explicit Resolver(Service *service) : service_(service) {}

    Outcome run(quarn::JsonRef start, const std::vector<PathStep> &steps)
    {
        quarn::JsonRef current = std::move(start);
        bool endedOnName = false;
        std::string lastName;
        for (const PathStep &step : steps) {
            if (!step.name.empty()) {
                if (!lookUpName(current, step.name)) {
                    return std::move(failure_);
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
        outcome.status = outcome.success ? lastStatus_ : kStatusTransportFailure;
        return outcome;
    }

    // The first link followed from the start answered 404: a stale root.
    bool firstLinkGone() const { return firstLinkGone_; }

    // Reads one resource (a collection with all its pages).
    bool fetch(const std::string &uri, quarn::JsonRef &out)
    {
        if (service_ == nullptr) {
            return fail();
        }
        Outcome outcome = exchange(*service_, "GET", uri, nullptr);
        const bool first = fetches_++ == 0;
        if (!outcome.success || !outcome.payload || outcome.payload->json == nullptr) {
            firstLinkGone_ = first && outcome.status == 404;
            if (outcome.success) {
                outcome.success = false;  // a read that brought nothing back
            }
            failure_ = std::move(outcome);
            return false;
        }
        lastStatus_ = outcome.status;
        out = quarn::JsonRef::borrow(outcome.payload->json);
        if (isPaged(out.get())) {
            Outcome failedPage;
            out = withAllPages(*service_, out.get(), failedPage);
            if (!out) {
                failure_ = std::move(failedPage);
                return false;
            }
        }
        return true;
    }

    Outcome takeFailure() { return std::move(failure_); }

private:
    bool fail()
    {
        failure_ = notResolved();
        return false;
    }

    // Replaces a link by the resource it names.
    bool expand(quarn::JsonRef &value)
    {
        const char *uri = linkUri(value.get());
        if (uri == nullptr) {
            return true;
        }
        quarn::JsonRef fetched;
        if (!fetch(uri, fetched)) {
            return false;
        }
        value = std::move(fetched);
        return true;
    }

    bool lookUpName(quarn::JsonRef &current, const std::string &name)
    {
        if (!json_is_object(current.get())) {
            return fail();
        }
        json_t *member = json_object_get(current.get(), name.c_str());
        if (member != nullptr) {
            current = quarn::JsonRef::borrow(member);
            return expand(current);
        }
        if (name.find('.') == std::string::npos) {
            return fail();
        }
        // "Status.Health": a nested path written with dots.
        size_t start = 0;
        while (start <= name.size()) {
            const size_t dot = name.find('.', start);
            const std::string part = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            json_t *next = json_is_object(current.get()) ? json_object_get(current.get(), part.c_str()) : nullptr;
            if (next == nullptr) {
                return fail();
            }
            current = quarn::JsonRef::borrow(next);
            if (!expand(current)) {
                return false;
            }
            if (dot == std::string::npos) {
                break;
            }
            start = dot + 1;
        }
        return true;
    }

    static json_t *entries(json_t *value)
    {
        if (json_is_array(value)) {
            return value;
        }
        json_t *members = json_object_get(value, kMembers);
        return json_is_array(members) ? members : nullptr;
    }

    bool select(quarn::JsonRef &current, size_t index)
    {
        json_t *list = entries(current.get());
        json_t *entry = list != nullptr ? json_array_get(list, index) : nullptr;
        if (entry == nullptr) {
            return fail();
        }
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
        json_t *list = entries(current.get());
        if (list == nullptr) {
            return fail();
        }
        quarn::JsonRef keep = current;  // the list lives in it
        const size_t count = json_array_size(list);
        size_t likely = count;
        for (size_t i = 0; i < count; ++i) {
            if (uriEndsWithValue(json_array_get(list, i), value)) {
                likely = i;
                break;
            }
        }
        auto tryEntry = [&](size_t i, bool &error) {
            quarn::JsonRef candidate = quarn::JsonRef::borrow(json_array_get(list, i));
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
        for (size_t i = 0; i < count; ++i) {
            if (i == likely) {
                continue;
            }
            if (tryEntry(i, error)) {
                return true;
            }
            if (error) {
                return false;
            }
        }
        return fail();
    }

    Service *service_;
    Outcome failure_;
    uint16_t lastStatus_ = 200;
    size_t fetches_ = 0;
    bool firstLinkGone_ = false;
};

}  // namespace

std::optional<std::vector<PathStep>> parsePath(const std::string &path)
{
    std::vector<PathStep> steps;
    std::string component;
    int depth = 0;
    auto flush = [&]() -> bool {
        if (component.empty()) {
            return true;  // "//" and a trailing "/" add nothing
        }
        auto step = parseStep(component);
        component.clear();
        if (!step) {
            return false;
        }
        steps.push_back(std::move(*step));
        return true;
    };
    for (char c : path) {
        if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        }
        if (depth < 0 || depth > 1) {
            return std::nullopt;
        }
        if (c == '/' && depth == 0) {
            if (!flush()) {
                return std::nullopt;
            }
            continue;
        }
        component += c;
    }
    if (depth != 0 || !flush()) {
        return std::nullopt;
    }
    return steps;
}

Outcome resolveFromRoot(Service &service, const std::vector<PathStep> &steps)
{
    quarn::JsonRef root = cachedRoot(service);
    if (root) {
        Resolver resolver(&service);
        Outcome outcome = resolver.run(root, steps);
        if (outcome.success || !resolver.firstLinkGone()) {
            return outcome;
        }
        forgetRoot(service);  // the BMC changed under us: read the root again
    }
    Resolver reader(&service);
    if (!reader.fetch(service.rootUri(), root)) {
        return reader.takeFailure();
    }
    storeRoot(service, root);
    Resolver resolver(&service);
    return resolver.run(std::move(root), steps);
}

Outcome resolveBelow(Service *service, json_t *start, const std::vector<PathStep> &steps)
{
    if (start == nullptr) {
        return notResolved();
    }
    Resolver resolver(service);
    return resolver.run(quarn::JsonRef::borrow(start), steps);
}

}  // namespace redfish
