// SPDX-License-Identifier: Apache-2.0
// A general Redfish client. It knows nothing of vendors or of the library's
// status codes; the library's Redfish operations sit on top of it. Every
// call runs on the caller's thread and returns its result as a value: the
// payload, or what went wrong (outcome.h).
//
// One read, from the library's header down to the wire:
//
//   export shim        src/redfish/*.cpp: Quarnlib_Passthru checks its
//                      arguments, calls one operation, fills the thread's
//                      last exchange from the value it got back
//   operation          src/redfish/reads.cpp, writes.cpp: opens the service,
//                      reads or writes, maps the outcome to a status and a log line
//   path resolver      path_resolver.cpp: steps through links from the kept
//                      root (root_cache.h), asking what the BMC's queries can
//                      spare (query_negotiation.h) and what was read ahead
//                      (read_ahead.h)
//   exchange policy    exchange_policy.cpp: origin rule, redirects, busy
//                      wait, 201/202 follow-up, the answer turned into an Outcome
//   transport          transport.h: one request, or GETs together; no policy
//   curl transport     curl/: the only code that speaks libcurl (pooled
//   | in-memory fake   lanes, at most 4 connections per BMC); tests and
//                      fuzzing answer from memory instead (tests/support/fake_transport.h)
//
// Every bound (time, connections, size) is named in limits.h.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "redfish/client/outcome.h"
#include "redfish/client/path.h"

namespace redfish {

class Service;
class ReadAhead;

// Authentication kinds.
inline constexpr int kAuthBasic = 0;
inline constexpr int kAuthBearer = 1;
inline constexpr int kAuthSession = 3;

struct Authentication {
    int kind;
    const char *userName;  // kAuthBasic
    const char *password;  // kAuthBasic
    const char *token;     // kAuthBearer, kAuthSession
};

struct ServiceReleaser {
    void operator()(Service *service) const;
};
// The creator's reference; payloads made from the service hold their own.
using ServicePtr = std::unique_ptr<Service, ServiceReleaser>;

// A new service; no network I/O. rootUri nullptr means "/redfish/v1/", auth
// nullptr no authentication. nullptr for a malformed URL or an unknown
// authentication kind.
ServicePtr makeService(const char *url, const char *rootUri, const Authentication *auth);

// Pins the server certificate: SHA-256 of its DER form as 64 hex digits (case
// ignored). Connections to a server with another certificate then fail.
// false for a malformed fingerprint.
bool pinCertificate(Service &service, const char *sha256Hex);

// A SHA-256 fingerprint as 64 lower-case hex digits (colons between the bytes
// allowed, case ignored); nullopt for anything else.
std::optional<std::string> normalisedFingerprint(const char *sha256Hex);

// Drops the kept service root of the service's BMC: the next path read asks
// the BMC for it.
void forgetServiceRoot(const Service &service);

// Resolves steps from the service root. A step that does not resolve
// although every request was answered fails with the last answered status
// and ExchangeResult::NotResolved, naming the step and why.
Outcome read(Service &service, const Steps &steps);

// read() of a collection whose members the caller reads next: they come in
// the same request where the BMC expands collections (and its answer shows it
// did), else `ahead` reads them together. Either way a member read
// (readMember) then costs no further round trip, and the collection and its
// members read as they would one by one.
Outcome readCollection(Service &service, const Steps &steps, ReadAhead &ahead);

// Resolves steps (or a relative path in the path syntax) below a payload,
// reading links through the payload's service.
Outcome readBelow(const redfishPayload &payload, const Steps &steps);
Outcome readBelow(const redfishPayload &payload, const char *relativePath);
// The index-th member of a collection, or element of an array.
Outcome readMember(const redfishPayload &payload, size_t index);

enum class Method { Patch, Post, Delete };
// "PATCH", "POST", "DELETE".
const char *methodName(Method method);

// The one way a write goes: to uri (a path below the service's base URL),
// with a JSON body for PATCH and POST. Sent at most once. A PATCH answered
// 2xx whose messages refuse a property it set fails (patch_refusal.h), with
// the answer's status and the BMC's message in the exchange.
Outcome write(Service &service, Method method, const std::string &uri, const std::string *jsonBody);

}  // namespace redfish
