// SPDX-License-Identifier: Apache-2.0
// The KIX tree of the simulated host: each node resolves its instance path in
// the host description and hands out a list of names or an encoded value.
#include <arpa/inet.h>

#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "host_description.h"
#include "kix_records.h"
#include "param_list.h"

extern "C" {

// resolve compares these values through the pointers in kNodes, so each must stay distinct.
const KIX_NodeId KIX_NODE_net_pNics = 101;
const KIX_NodeId KIX_NODE_net_pNics_hwCapabilities_CAP_BMC_NIC = 102;
const KIX_NodeId KIX_NODE_net_portsets = 103;
const KIX_NodeId KIX_NODE_net_portsets_uplinks = 104;
const KIX_NodeId KIX_NODE_net_tcpip_instances_vNics = 105;
const KIX_NodeId KIX_NODE_net_tcpip_instances_vNics_uplinks = 106;
const KIX_NodeId KIX_NODE_net_tcpip_instances_vNics_portgroup = 107;
const KIX_NodeId KIX_NODE_net_tcpip_instances_vNics_v6_addresses = 108;
const KIX_NodeId KIX_NODE_net_tcpip_instances_vNics_v6_addresses_summary = 109;
const KIX_NodeId KIX_NODE_net_tcpip_instances_vNics_v4_ipaddr = 110;
const KIX_NodeId KIX_NODE_hardware_bios_dmiInfo = 111;

}  // extern "C"

namespace kovsys {
namespace {

using Names = std::vector<std::string>;
using Bytes = std::span<uint8_t>;

// These resolvers index names by position (0: pNic, portset or stack; 1: vNic; 2: address) without
// bounds checks; resolve calls them only once the name count equals the node's parameters.
json_t *pNic(json_t *root, const Names &n) { return findNamed(json_object_get(root, "pNics"), n[0]); }

json_t *portset(json_t *root, const Names &n) { return findNamed(json_object_get(root, "portsets"), n[0]); }

// A stack is a member of the tcpipStacks object keyed by its name, not an element found by "name";
// its value is the stack's array of vNics.
json_t *stack(json_t *root, const Names &n) { return json_object_get(json_object_get(root, "tcpipStacks"), n[0].c_str()); }

json_t *vNic(json_t *root, const Names &n) { return findNamed(stack(root, n), n[1]); }

json_t *ipv6Address(json_t *root, const Names &n) { return findNamed(json_object_get(vNic(root, n), "ipv6"), n[2]); }

// A member of an entity, or NULL when the entity itself is missing.
json_t *memberOf(json_t *entity, const char *key)
{
    return entity == nullptr ? nullptr : json_object_get(entity, key);
}

// A list member of an entity; an entity that names none has an empty list.
json_t *listOf(json_t *entity, const char *key)
{
    // The empty array goes into the in-memory description only, which is dropped with the Resolved
    // that owns it; a missing entity still yields NULL and so TVK_NOT_FOUND.
    if (entity != nullptr && json_object_get(entity, key) == nullptr) {
        json_object_set_new(entity, key, json_array());
    }
    return memberOf(entity, key);
}

TVK_ReturnStatus encodeCapability(json_t *value, Bytes out)
{
    if (out.size() < 1) {
        return TVK_LIMIT_EXCEEDED;
    }
    // true gives 1; anything else goes through json_integer_value, so false or a non-integer gives
    // 0 and an integer keeps only its low byte, e.g. 257 gives 1.
    out[0] = json_is_true(value) ? 1 : static_cast<uint8_t>(json_integer_value(value));
    return TVK_OK;
}

TVK_ReturnStatus encodeText(const char *text, size_t offset, Bytes out)
{
    if (text == nullptr) {
        return TVK_BAD_DESCRIPTION;
    }
    const size_t length = std::strlen(text);
    // The text needs its length plus the NUL past offset: "pg1" at offset 0 needs 4 bytes, so a
    // 3-byte buffer returns TVK_LIMIT_EXCEEDED with nothing written.
    if (offset + length + 1 > out.size()) {
        return TVK_LIMIT_EXCEEDED;
    }
    std::memcpy(out.data() + offset, text, length + 1);
    return TVK_OK;
}

TVK_ReturnStatus encodePortgroup(json_t *value, Bytes out) { return encodeText(json_string_value(value), 0, out); }

TVK_ReturnStatus encodeIpv6Summary(json_t *address, Bytes out)
{
    if (out.size() < KIX_IPV6_SUMMARY_SIZE) {
        return TVK_LIMIT_EXCEEDED;
    }
    // Every byte but the origin stays zero; a missing origin reads as 0 and is copied in host byte
    // order.
    std::memset(out.data(), 0, KIX_IPV6_SUMMARY_SIZE);
    const auto origin = static_cast<uint32_t>(json_integer_value(json_object_get(address, "origin")));
    std::memcpy(out.data() + KIX_IPV6_SUMMARY_ORIGIN_OFFSET, &origin, sizeof origin);
    return TVK_OK;
}

TVK_ReturnStatus encodeIpv4(json_t *value, Bytes out)
{
    in_addr address{};
    const char *text = json_string_value(value);
    if (text == nullptr || inet_pton(AF_INET, text, &address) != 1) {
        return TVK_BAD_DESCRIPTION;
    }
    if (out.size() < sizeof address) {
        return TVK_LIMIT_EXCEEDED;
    }
    std::memcpy(out.data(), &address, sizeof address);
    return TVK_OK;
}

TVK_ReturnStatus encodeDmiInfo(json_t *dmi, Bytes out)
{
    if (out.size() < KIX_DMI_INFO_SIZE) {
        return TVK_LIMIT_EXCEEDED;
    }
    std::memset(out.data(), 0, KIX_DMI_INFO_SIZE);
    const char *sku = json_string_value(json_object_get(dmi, "skuNumber"));
    // Bounding the text to the record keeps a long SKU from running past it into a larger caller
    // buffer; when it does not fit, the record is left zeroed and TVK_LIMIT_EXCEEDED is returned.
    return encodeText(sku == nullptr ? "" : sku, KIX_DMI_SKU_NUMBER_OFFSET, out.first(KIX_DMI_INFO_SIZE));
}

// parameters is the exact number of instance names the node needs; resolve turns them into the
// description value that encode, or the list reader when encode is NULL, works on.
struct Node {
    const KIX_NodeId *id;
    size_t parameters;
    json_t *(*resolve)(json_t *root, const Names &names);
    TVK_ReturnStatus (*encode)(json_t *value, Bytes out);  // NULL for a list node
};

const Node kNodes[] = {
    {&KIX_NODE_net_pNics, 0, [](json_t *r, const Names &) { return json_object_get(r, "pNics"); }, nullptr},
    {&KIX_NODE_net_pNics_hwCapabilities_CAP_BMC_NIC, 1,
     [](json_t *r, const Names &n) {
         json_t *nic = pNic(r, n);
         json_t *capability = memberOf(nic, "CAP_BMC_NIC");
         // A known pNic without CAP_BMC_NIC reads as false, hence 0, while an unknown pNic stays
         // NULL and gives TVK_NOT_FOUND.
         return nic != nullptr && capability == nullptr ? json_false() : capability;
     },
     encodeCapability},
    {&KIX_NODE_net_portsets, 0, [](json_t *r, const Names &) { return json_object_get(r, "portsets"); }, nullptr},
    {&KIX_NODE_net_portsets_uplinks, 1, [](json_t *r, const Names &n) { return listOf(portset(r, n), "uplinks"); },
     nullptr},
    {&KIX_NODE_net_tcpip_instances_vNics, 1, stack, nullptr},
    {&KIX_NODE_net_tcpip_instances_vNics_uplinks, 2,
     [](json_t *r, const Names &n) { return listOf(vNic(r, n), "uplinks"); }, nullptr},
    {&KIX_NODE_net_tcpip_instances_vNics_portgroup, 2,
     [](json_t *r, const Names &n) { return memberOf(vNic(r, n), "portgroup"); }, encodePortgroup},
    {&KIX_NODE_net_tcpip_instances_vNics_v6_addresses, 2,
     [](json_t *r, const Names &n) { return listOf(vNic(r, n), "ipv6"); }, nullptr},
    {&KIX_NODE_net_tcpip_instances_vNics_v6_addresses_summary, 3, ipv6Address, encodeIpv6Summary},
    {&KIX_NODE_net_tcpip_instances_vNics_v4_ipaddr, 2,
     [](json_t *r, const Names &n) { return memberOf(vNic(r, n), "ipv4"); }, encodeIpv4},
    {&KIX_NODE_hardware_bios_dmiInfo, 0, [](json_t *r, const Names &) { return json_object_get(r, "dmi"); },
     encodeDmiInfo},
};

// The node and the description's value at the instance path.
struct Resolved {
    TVK_ReturnStatus status = TVK_OK;
    JsonPtr root;  // owns value
    const Node *node = nullptr;
    json_t *value = nullptr;
};

Resolved resolve(KIX_NodeId id, const KIX_ParamList *instance, bool wantList)
{
    Resolved found;
    for (const Node &candidate : kNodes) {
        // The loop does not stop at a match; with distinct ids the single match is kept.
        if (*candidate.id == id) {
            found.node = &candidate;
        }
    }
    const auto names = instanceNames(instance);
    if (found.node == nullptr) {
        found.status = TVK_NOT_FOUND;
    } else if ((found.node->encode == nullptr) != wantList) {
        found.status = TVK_NOT_SUPPORTED;
    } else if (!names || names->size() != found.node->parameters) {
        found.status = TVK_BAD_PARAM;
    } else if (found.status = loadHostDescription(found.root); found.status == TVK_OK) {
        found.value = found.node->resolve(found.root.get(), *names);
        // A found value may still be an injected failure: a portgroup written as {"status": 0}
        // makes KIX_Get return TVK_FAILURE.
        found.status = found.value == nullptr ? TVK_NOT_FOUND : injectedFailure(found.value);
    }
    return found;
}

// An array element's instance name: a text, an object's "name", or a null entry.
std::optional<KIX_Param> entryOf(const json_t *element)
{
    // A string element is its own name and an object gives its "name"; any other element becomes a
    // null entry, which KIX_ParamListGetParam returns as NULL.
    const char *name = json_is_string(element) ? json_string_value(element)
                                               : json_string_value(json_object_get(element, "name"));
    if (name == nullptr) {
        return std::nullopt;
    }
    return KIX_Param{true, name, 0};
}

}  // namespace
}  // namespace kovsys

extern "C" {

TVK_ReturnStatus KIX_GetInstanceListAlloc(KIX_NodeId node, KIX_ParamList *instance, KIX_ParamList **list)
{
    using namespace kovsys;
    if (list == nullptr) {
        return TVK_BAD_PARAM;
    }
    return noThrow([&] {
        const Resolved found = resolve(node, instance, true);
        if (found.status != TVK_OK) {
            return found.status;
        }
        // For example, a stack whose value is an object rather than an array of vNics.
        if (!json_is_array(found.value)) {
            return TVK_BAD_DESCRIPTION;
        }
        // The unique_ptr frees a partly built list if an allocation throws; *list is written only
        // after every element is added, and the caller then owns it.
        auto names = std::make_unique<KIX_ParamList>();
        names->capacity = json_array_size(found.value);
        size_t index;
        json_t *element;
        json_array_foreach(found.value, index, element) {
            // Every element yields exactly one entry, null ones included, so entry indexes match
            // array positions.
            names->entries.push_back(entryOf(element));
        }
        *list = names.release();
        return TVK_OK;
    });
}

TVK_ReturnStatus KIX_Get(KIX_NodeId node, KIX_ParamList *instance, void *buffer, uint32_t size)
{
    using namespace kovsys;
    if (buffer == nullptr) {
        return TVK_BAD_PARAM;
    }
    return noThrow([&] {
        const Resolved found = resolve(node, instance, false);
        if (found.status != TVK_OK) {
            return found.status;
        }
        // encode is never NULL here, because resolve with wantList false has already rejected list
        // nodes.
        return found.node->encode(found.value, Bytes(static_cast<uint8_t *>(buffer), size));
    });
}

}  // extern "C"
