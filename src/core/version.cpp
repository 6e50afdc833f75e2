// SPDX-License-Identifier: Apache-2.0
#include "zezodovo.h"
#include "core/log.h"

const char *Quarnlib_Version(void)
{
    // Marks the call for logging, then returns the compiled-in ZEZODOVO_VERSION.
    QUARN_EXPORTED_CALL();
    return ZEZODOVO_VERSION;
}
