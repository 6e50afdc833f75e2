// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/root_cache.h"

#include <openssl/evp.h>

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "redfish/client/service.h"

// The kept root is shared between threads, never copied. That takes atomic
// reference counts and dumps that leave the values untouched (Jansson 2.11
// on); 2.14 is the one the library is built and tested with.
#if JANSSON_VERSION_HEX < 0x020e00 || !defined(JANSSON_THREAD_SAFE_REFCOUNT)
#error "Jansson 2.14 or later, with atomic reference counts, is needed"
#endif

namespace redfish {
namespace {

struct Entry {
    std::string credentials;  // a digest: the cache must not keep passwords
    quarn::JsonRef root;
    std::set<QueryForm> refused;  // forms the BMC refused since the root was read
};

std::mutex cacheMutex;
std::map<std::string, Entry> cache;  // by base URL: only the service root is kept

// Only a service root is kept. A service opened at another URI reads that
// resource itself, which must come fresh from the BMC on every call.
bool holdsServiceRoot(const Service &service)
{
    const std::string &root = service.rootUri();
    return root == "/redfish/v1/" || root == "/redfish/v1";
}

std::string credentialsDigest(const Service &service)
{
    std::string material = std::to_string(service.authKind());
    for (const std::string *field :
         {&service.userName(), &service.password(), &service.token(), &service.certificateFingerprint()}) {
        material += '\0' + std::to_string(field->size()) + ':' + *field;
    }
    // Fetched once: looking the algorithm up costs as much as the digest.
    static EVP_MD *const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (sha256 == nullptr || EVP_Digest(material.data(), material.size(), digest, &length, sha256, nullptr) != 1) {
        return {};
    }
    return std::string(reinterpret_cast<const char *>(digest), length);
}

// The service's entry; nullptr when none was read with its credentials. The caller holds cacheMutex.
Entry *entryOf(const Service &service, const std::string &digest)
{
    auto found = cache.find(service.baseUrl());
    if (digest.empty() || found == cache.end() || found->second.credentials != digest) {
        return nullptr;
    }
    return &found->second;
}

}  // namespace

quarn::JsonRef cachedRoot(const Service &service)
{
    if (!holdsServiceRoot(service)) {
        return {};
    }
    const std::string digest = credentialsDigest(service);
    std::lock_guard lock(cacheMutex);
    Entry *entry = entryOf(service, digest);
    // Shared, not copied: nothing changes a root once it is kept (what the
    // path resolver builds from one, it builds anew or from a copy).
    return entry != nullptr ? entry->root : quarn::JsonRef{};
}

QueryFeatures cachedQueryFeatures(const Service &service)
{
    if (!holdsServiceRoot(service)) {
        return {};
    }
    const std::string digest = credentialsDigest(service);
    std::lock_guard lock(cacheMutex);
    Entry *entry = entryOf(service, digest);
    if (entry == nullptr) {
        return {};
    }
    QueryFeatures features = queryFeaturesOf(entry->root.get());
    for (QueryForm form : entry->refused) {
        features.withdraw(form);
    }
    return features;
}

void markQueryRefused(const Service &service, QueryForm form)
{
    if (!holdsServiceRoot(service)) {
        return;
    }
    const std::string digest = credentialsDigest(service);
    std::lock_guard lock(cacheMutex);
    if (Entry *entry = entryOf(service, digest)) {
        entry->refused.insert(form);
    }
}

void storeRoot(const Service &service, quarn::JsonRef root)
{
    if (!holdsServiceRoot(service)) {
        return;
    }
    std::string digest = credentialsDigest(service);
    // A copy of its own: the caller's answer goes on to be read, and handed out.
    root = quarn::JsonRef::adopt(json_deep_copy(root.get()));
    if (digest.empty() || !root) {
        return;
    }
    std::lock_guard lock(cacheMutex);
    cache[service.baseUrl()] = Entry{std::move(digest), std::move(root), {}};
}

void forgetRoot(const std::string &baseUrl)
{
    std::lock_guard lock(cacheMutex);
    cache.erase(baseUrl);
}

}  // namespace redfish

void redfish::forgetAllRootsForTesting()
{
    std::lock_guard lock(cacheMutex);
    cache.clear();
}
