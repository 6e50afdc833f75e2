// SPDX-License-Identifier: Apache-2.0
// Credential bootstrapping through IPMI: the switch that allows it and the
// account and certificate fingerprint it hands out.
#pragma once

#include <cstdint>

#include "zezodovo.h"

namespace quarn::ipmi {

QuarnStatus dellBootstrapStateSet(int32_t state);
QuarnStatus dellBootstrapStateGet(uint8_t *state);
QuarnStatus fujitsuBootstrapStateSet(int32_t state);
QuarnStatus fujitsuBootstrapStateGet(uint8_t *state);
// The switch of the BMC's own vendor; 4 for a vendor without one.
QuarnStatus bootstrapStateSet(uint8_t state);
QuarnStatus bootstrapStateGet(uint8_t *state);

// The 16-byte user name and password of a new bootstrap account.
QuarnStatus bootstrapAccountCredentials(char *userName, char *password);
// The SHA-256 fingerprint of the BMC's first Redfish certificate.
QuarnStatus certificateFingerprint(uint8_t *fingerprint);

}  // namespace quarn::ipmi
