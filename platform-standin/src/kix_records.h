// SPDX-License-Identifier: Apache-2.0
// Sizes and offsets of the records the simulated kernel hands out.
#pragma once

#define KIX_NODE_ID_TPM_DRIVER 5006
#define KIX_IPV6_SUMMARY_SIZE 68
#define KIX_IPV6_SUMMARY_ORIGIN_OFFSET 60  // uint32_t, host order
#define KIX_DMI_INFO_SIZE 401
#define KIX_DMI_SKU_NUMBER_OFFSET 273
#define KIX_TPM_NV_DATA_MAX 512
#define KIX_TPM_NV_RECORD_SIZE (4 + KIX_TPM_NV_DATA_MAX)  // uint32_t length, then the data
