// SPDX-License-Identifier: Apache-2.0
// The process-wide state callers see: the record pointer and the BMC's IPMI address.
#include "zezodovo.h"

#include <cstddef>

VendorSpec *vendorSpec = nullptr;

const QuarnIpmiSystemInterfaceAddr bmcAddr = {0x0C, 0x0F, 0};

// The exported records are part of the ABI: pin their layout.
static_assert(sizeof(QuarnIpmiSystemInterfaceAddr) == 8);
static_assert(offsetof(QuarnIpmiSystemInterfaceAddr, channel) == 4);
static_assert(offsetof(QuarnIpmiSystemInterfaceAddr, lun) == 6);
static_assert(sizeof(EnumStrEntry) == 16);
static_assert(offsetof(EnumStrEntry, text) == 8);
static_assert(sizeof(RedfishAsyncCtx) == 16);
static_assert(offsetof(RedfishAsyncCtx, success) == 1);
static_assert(offsetof(RedfishAsyncCtx, httpStatus) == 2);
static_assert(offsetof(RedfishAsyncCtx, payload) == 8);
static_assert(sizeof(VendorSpec) == 80);
static_assert(offsetof(VendorSpec, serverUrl) == 8);
static_assert(offsetof(VendorSpec, oemPath) == 16);
static_assert(offsetof(VendorSpec, userName) == 24);
static_assert(offsetof(VendorSpec, password) == 32);
static_assert(offsetof(VendorSpec, token) == 40);
static_assert(offsetof(VendorSpec, vendorName) == 48);
static_assert(offsetof(VendorSpec, oemName) == 56);
static_assert(offsetof(VendorSpec, sessionId) == 64);
static_assert(offsetof(VendorSpec, tokenType) == 72);
static_assert(sizeof(QuarnStatus) == 4);
