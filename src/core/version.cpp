// SPDX-License-Identifier: Apache-2.0
#include "zezodovo.h"

const char *Quarnlib_Version(void)
{
    return ZEZODOVO_VERSION;
}
