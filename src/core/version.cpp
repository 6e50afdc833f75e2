#include "zezodovo.h"

const char *Quarnlib_Version(void)
{
    return ZEZODOVO_VERSION;
}
