// SPDX-License-Identifier: Apache-2.0
/*
 * kovsys: the hypervisor platform's host support library, as the library
 * sees it. This build is a stand-in for machines without the hypervisor:
 * the same calls, backed by a JSON description of a simulated host (KIX),
 * the Linux kernel keyring (key cache) and getrandom(2).
 *
 * Settings of the stand-in (never read by the library that uses it):
 *   KOVSYS_HOST_JSON  path of the simulated host's description; without it
 *                     the KIX tree is empty. Read again on every KIX call.
 * The key cache is a keyring "kovsys:keycache" found in, or added to, the
 * caller's session keyring; a process that joins a session keyring of its
 * own gets a key cache of its own.
 */
#ifndef KOVSYS_H
#define KOVSYS_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define KOVSYS_EXPORT __attribute__((visibility("default")))
#else
#define KOVSYS_EXPORT
#endif

/* ---- Kernel statuses ----------------------------------------------------- */

/* The kernel's 32-bit status: 0 is success, anything else a failure. */
typedef uint32_t TVK_ReturnStatus;

#define TVK_OK 0u
#define TVK_FAILURE 0xBAD0001u
#define TVK_BAD_PARAM 0xBAD0002u
#define TVK_NOT_FOUND 0xBAD0003u          /* no such key, node or instance */
#define TVK_NO_MEMORY 0xBAD0004u
#define TVK_LIMIT_EXCEEDED 0xBAD0005u     /* list full, or a buffer too small */
#define TVK_NOT_SUPPORTED 0xBAD0006u
#define TVK_SIGNATURE_MISMATCH 0xBAD0007u
#define TVK_NOT_AVAILABLE 0xBAD0008u      /* the service behind the call is unavailable */
#define TVK_BAD_DESCRIPTION 0xBAD0009u    /* the simulated host's description is unreadable */
#define TVK_NO_TPM 0xBAD00EAu

/* Constant text of any status, for log messages. Never NULL. */
KOVSYS_EXPORT const char *TVK_ReturnStatusToString(TVK_ReturnStatus status);

/* ---- KIX: the kernel's system-information tree ---------------------------- */

typedef uint16_t KIX_NodeId;

/* Node identifiers. List nodes are enumerated, value nodes read into a buffer. */
KOVSYS_EXPORT extern const KIX_NodeId KIX_NODE_net_pNics;                           /* list */
KOVSYS_EXPORT extern const KIX_NodeId KIX_NODE_net_pNics_hwCapabilities_CAP_BMC_NIC; /* (pnic): 1 byte */
KOVSYS_EXPORT extern const KIX_NodeId KIX_NODE_net_portsets;                        /* list */
KOVSYS_EXPORT extern const KIX_NodeId KIX_NODE_net_portsets_uplinks;                /* (switch): list */
KOVSYS_EXPORT extern const KIX_NodeId KIX_NODE_net_tcpip_instances_vNics;           /* (stack): list */
KOVSYS_EXPORT extern const KIX_NodeId KIX_NODE_net_tcpip_instances_vNics_uplinks;   /* (stack, vnic): list */
KOVSYS_EXPORT extern const KIX_NodeId KIX_NODE_net_tcpip_instances_vNics_portgroup; /* (stack, vnic): text */
KOVSYS_EXPORT extern const KIX_NodeId KIX_NODE_net_tcpip_instances_vNics_v6_addresses; /* (stack, vnic): list */
KOVSYS_EXPORT extern const KIX_NodeId KIX_NODE_net_tcpip_instances_vNics_v6_addresses_summary; /* (stack, vnic, addr): 68 bytes */
KOVSYS_EXPORT extern const KIX_NodeId KIX_NODE_net_tcpip_instances_vNics_v4_ipaddr; /* (stack, vnic): 4 bytes */
KOVSYS_EXPORT extern const KIX_NodeId KIX_NODE_hardware_bios_dmiInfo;               /* 401 bytes */

/* Parameter lists: opaque, owned by whoever created them. */
typedef struct KIX_ParamList KIX_ParamList;
typedef struct KIX_Param KIX_Param;

#define KIX_PARAM_LIST_INPUT 0
#define KIX_PARAM_LIST_INSTANCE 1

/* 0 when the KIX definitions match the running kernel. Otherwise the kernel's
 * build date goes into buffer (size bytes, not necessarily terminated) and
 * *myBuildDate points to this library's own, static. */
KOVSYS_EXPORT TVK_ReturnStatus KIX_CheckSig(char *buffer, int size, const char **myBuildDate);

/* A new list of the kind, holding at most capacity entries; NULL on failure. */
KOVSYS_EXPORT KIX_ParamList *KIX_ParamListCreate(int kind, int capacity);
/* Appends a copy of text / an integer. TVK_LIMIT_EXCEEDED when the list is full. */
KOVSYS_EXPORT TVK_ReturnStatus KIX_ParamListAddString(KIX_ParamList *list, const char *text);
KOVSYS_EXPORT TVK_ReturnStatus KIX_ParamListAddInt(KIX_ParamList *list, int64_t value);
KOVSYS_EXPORT void KIX_ParamListRemoveLastParam(KIX_ParamList *list);
KOVSYS_EXPORT int32_t KIX_ParamListUsedCount(const KIX_ParamList *list);
/* The entry at index, or NULL (past the end, or a null entry of an instance list). */
KOVSYS_EXPORT KIX_Param *KIX_ParamListGetParam(KIX_ParamList *list, uint32_t index);
/* The entry's text, owned by its list; NULL for an integer entry. */
KOVSYS_EXPORT const char *KIX_ParamGetString(const KIX_Param *param);
/* Releases the list and all its texts. NULL is ignored. */
KOVSYS_EXPORT void KIX_ParamListDestroy(KIX_ParamList *list);

/* On success *list is a new list of the node's instance names; the caller
 * releases it with KIX_ParamListDestroy. */
KOVSYS_EXPORT TVK_ReturnStatus KIX_GetInstanceListAlloc(KIX_NodeId node, KIX_ParamList *instance,
                                                        KIX_ParamList **list);
/* Reads a value node into buffer; TVK_LIMIT_EXCEEDED when it does not fit. */
KOVSYS_EXPORT TVK_ReturnStatus KIX_Get(KIX_NodeId node, KIX_ParamList *instance, void *buffer,
                                       uint32_t size);
/* Performs a set operation; the node's answer goes into buffer. */
KOVSYS_EXPORT TVK_ReturnStatus KIX_Set(KIX_NodeId node, KIX_ParamList *instance, KIX_ParamList *input,
                                       void *buffer, uint32_t size);

/* ---- Key cache: the kernel's store of named secret values ---------------- */

/* Each call yields the kernel status and 0 or a negated errno value. */
typedef struct TVK_SyscallResult {
    TVK_ReturnStatus status;
    int32_t error;
} TVK_SyscallResult;

#define TVK_KEYCACHE_ATTR_TYPE_SIZE 100
#define TVK_KEYCACHE_ATTR_EXTRA_SIZE 17

/* Stores length bytes of value under name (replacing any value). reserved is
 * NULL. The stand-in keeps no type name or attributes. */
KOVSYS_EXPORT TVK_SyscallResult TVK_KeyCacheAdd(const char *name, const char *typeName,
                                                const void *reserved, const char *attributes,
                                                const void *value, uint32_t length);
/* TVK_NOT_FOUND when the key does not exist. */
KOVSYS_EXPORT TVK_SyscallResult TVK_KeyCacheRemove(const char *name);
/* Copies the value into value (valueSize bytes) and its length into *length.
 * The attribute buffers (100 and 17 bytes) are left as the caller prepared
 * them in the stand-in. TVK_NOT_FOUND when the key does not exist, TVK_LIMIT_EXCEEDED when the
 * value is longer than valueSize. */
KOVSYS_EXPORT TVK_SyscallResult TVK_KeyCacheGet(const char *name, char *typeAttr, char *extraAttr,
                                                void *value, uint32_t valueSize, uint32_t *length);

/* ---- Random source, Base64, feature state -------------------------------- */

/* Fills count bytes with cryptographic random bytes; false on failure. */
KOVSYS_EXPORT bool Kovsys_RandomBytes(size_t count, void *buffer);

/* Standard Base64 (with padding) of the source into destination, NUL-terminated;
 * false when the encoding and its NUL do not fit in destinationSize. */
KOVSYS_EXPORT bool Kovsys_Base64Encode(const void *source, size_t sourceLength, char *destination,
                                       size_t destinationSize, size_t *encodedLength);

/* Initialises the platform's feature state; idempotent. */
KOVSYS_EXPORT void Kovsys_FeatureStateInit(void);

#ifdef __cplusplus
}
#endif

#endif /* KOVSYS_H */
