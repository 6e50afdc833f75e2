// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/root_cache.h"

#include <openssl/evp.h>

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "redfish/client/service.h"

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
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(material.data(), material.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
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
    // A copy: Jansson's reference counts may not be touched from two threads.
    return entry != nullptr ? quarn::JsonRef::adopt(json_deep_copy(entry->root.get())) : quarn::JsonRef{};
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
