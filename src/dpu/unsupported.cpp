// SPDX-License-Identifier: Apache-2.0
// Calls that complete the DPU interface but that no BMC offers.
#include "core/log.h"
#include "core/status_codes.h"
#include "zezodovo.h"

QuarnStatus Quarnlib_CancelDpuTask(const char * /*dpuId*/, const char * /*taskId*/)
{
    QUARN_EXPORTED_CALL();
    return quarn::status::kNotSupported;
}

QuarnStatus Quarnlib_Dpu_Set_InstallTask_OSReady(const char * /*dpuId*/)
{
    QUARN_EXPORTED_CALL();
    return quarn::status::kNotSupported;
}

QuarnStatus Quarnlib_Dpu_Set_OSInfo(const char * /*dpuId*/, const char * /*osName*/, const char * /*osVersion*/)
{
    QUARN_EXPORTED_CALL();
    QUARN_LOG("Setting OSInfo from RUZu Server is not supported");
    return quarn::status::kNotSupported;
}
