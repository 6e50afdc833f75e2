// SPDX-License-Identifier: Apache-2.0
// A general Redfish client: services, payloads, path resolution, synchronous
// and asynchronous requests. It knows nothing of vendors or of the library's
// status codes; the library's Redfish operations sit on top of it.
#pragma once

#include <jansson.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace redfish {
class Service;
class ReadAhead;
}

// A response or a piece of one. The library reads `json` directly.
struct redfishPayload {
    json_t *json;               // object, array, string, number, boolean, null; nullptr for raw content
    redfish::Service *service;  // nullptr for a detached copy
    char *content;              // raw body of a non-JSON answer
    size_t contentLength;
    char *contentType;
};

namespace redfish {

// Status numbers of outcomes that carry no HTTP status of their own.
inline constexpr uint16_t kStatusTransportFailure = 65535;
inline constexpr uint16_t kStatusUnreadableBody = 65534;

// Authentication kinds of the descriptor.
inline constexpr int kAuthBasic = 0;
inline constexpr int kAuthBearer = 1;
inline constexpr int kAuthSession = 3;

struct Authentication {
    int kind;
    const char *userName;  // kAuthBasic
    const char *password;  // kAuthBasic
    const char *token;     // kAuthBearer, kAuthSession
};

// Per-request options; none are needed yet.
struct AsyncOptions {
    int reserved;
};

using AsyncCallback = void (*)(bool success, uint16_t httpStatus, redfishPayload *payload, void *context);

// A new service, holding one reference for its creator; no network I/O.
// rootUri nullptr means "/redfish/v1/". auth nullptr means no authentication.
// nullptr for a malformed URL or an unknown authentication kind.
Service *createServiceEnumerator(const char *url, const char *rootUri, const Authentication *auth,
                                 unsigned flags);

// Pins the server certificate: SHA-256 of its DER form as 64 hex digits (case
// ignored). Connections to a server with another certificate then fail.
// false for a malformed fingerprint.
bool setServiceCertificateFingerprint(Service *service, const char *sha256Hex);

// A SHA-256 fingerprint as 64 lower-case hex digits (colons between the bytes
// allowed, case ignored); nullopt for anything else.
std::optional<std::string> normalisedFingerprint(const char *sha256Hex);

// Drops the creator's reference. Requests run on their caller's thread, so
// none is outstanding here. Null-safe.
void serviceDecRefAndWait(Service *service);

// Drops the kept service root of the service's BMC: the next path read asks
// the BMC for it. Null-safe.
void forgetServiceRoot(Service *service);

// Resolves an absolute path on the calling thread; cb runs exactly once,
// before the call returns. false (and no callback) when nothing could be started.
bool getPayloadByPathAsync(Service *service, const char *path, const AsyncOptions *options,
                           AsyncCallback cb, void *context);

// getPayloadByPathAsync for a collection whose members the caller will read
// next: they come in the same request where the BMC expands collections (and
// its answer shows it did), else `ahead` reads them together. Either way a
// member read (getPayloadByIndex) then costs no further round trip, and the
// collection and its members read as they would one by one.
bool getCollectionByPathAsync(Service *service, const char *path, ReadAhead &ahead, AsyncCallback cb,
                              void *context);

// Synchronous resolution of a relative path below a payload; nullptr on failure.
redfishPayload *getPayloadForPathString(redfishPayload *payload, const char *relativePath);
redfishPayload *getPayloadByIndex(redfishPayload *payload, size_t index);
size_t getCollectionSize(redfishPayload *payload);
bool isPayloadArray(redfishPayload *payload);

// New heap strings (free()), or nullptr.
char *getPayloadStringValue(redfishPayload *payload);
char *getPayloadBody(redfishPayload *payload);
char *payloadToString(redfishPayload *payload, bool pretty);
int getPayloadIntValue(redfishPayload *payload);

// A JSON object or array parsed from text; nullptr for anything else.
redfishPayload *createRedfishPayloadFromString(const char *text, Service *service);

// What a synchronous write's exchange ended with, for callers that must tell
// "answered 2xx without a body" (no payload, yet success) from a failure.
struct WriteOutcome {
    bool success = false;
    uint16_t httpStatus = kStatusTransportFailure;
    std::string authToken;  // the answer's X-Auth-Token header, if any
    std::string location;   // the answer's Location header as sent, if any
};

// Synchronous writes to the target's URI (its "@odata.id", else its "target").
// outcome, when given, receives the exchange's success flag and status. A
// PATCH answered 2xx whose messages refuse a property it set fails
// (patch_refusal.h), with the answer's status.
redfishPayload *patchPayloadStringProperty(redfishPayload *target, const char *name, const char *value,
                                           WriteOutcome *outcome = nullptr);
redfishPayload *postContentToPayload(redfishPayload *target, const char *content, size_t length,
                                     const char *contentType, WriteOutcome *outcome = nullptr);
bool deletePayload(redfishPayload *target, WriteOutcome *outcome = nullptr);

// The same writes, calling cb before they return; false (and no callback)
// when nothing could be started.
bool patchPayloadAsync(redfishPayload *target, redfishPayload *body, const AsyncOptions *options,
                       AsyncCallback cb, void *context);
bool postPayloadAsync(redfishPayload *target, redfishPayload *body, const AsyncOptions *options,
                      AsyncCallback cb, void *context);
bool deletePayloadAsync(redfishPayload *target, const AsyncOptions *options, AsyncCallback cb,
                        void *context);

// Frees the payload and drops its service reference; never talks to the BMC. Null-safe.
void cleanupPayload(redfishPayload *payload);

}  // namespace redfish
