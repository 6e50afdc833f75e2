// SPDX-License-Identifier: Apache-2.0
// Which physical NIC carries the BMC link, and which virtual switch and
// kernel NIC sit on it.
#include <cstdint>

#include "core/log.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "host/bmc_nic.h"
#include "host/kix_search.h"
#include "zezodovo.h"

namespace {

using quarn::kix::Probe;
using Verdict = Probe::Verdict;

// probeNamesIndex is set, so a failed capability check logs the pNic's position in the enumeration
// instead of its name. The not-found text has no "%s", so the null subject bmcNicName passes is
// never shown.
constexpr quarn::kix::SearchTexts kNicTexts{
    "tvnic with CAP_BMC_NIC enabled not found",
    "Failed to get list of pNics",
    "Failed to to add pNic %s to param list",
    "Failed to check CAP_BMC_NIC for pNic %s",
    true,
};
// Here the not-found and list-failure texts take the caller's uplink name. The append and probe
// texts take the vSwitch name the search stopped at.
constexpr quarn::kix::SearchTexts kVSwitchTexts{
    "BMC vSwitch with uplink %s not found",
    "Failed to get list of vSwitches",
    "Failed to to add vswitch name %s to param list",
    "Failed to get list of uplinks of vswitch %s",
};
constexpr quarn::kix::SearchTexts kTvkNicTexts{
    "BMC tvkNic with uplink %s not found",
    "Failed to get list of tvk NICs",
    "Failed to to add tvk NIC name %s to param list",
    "Failed to get list of uplinks of tvk NIC %s",
};

// Shortens the platform's status-to-text call for the log lines below.
const char *text(TVK_ReturnStatus status) { return TVK_ReturnStatusToString(status); }

}  // namespace

// Returns the first pNic, in the kernel's order, whose CAP_BMC_NIC byte is nonzero. Its name is
// copied into nicName, cut to QUARN_NAME_SIZE. The result is 0 on success, 3 when no pNic
// qualifies and 1 when a read fails.
QuarnStatus quarn::kix::bmcNicName(char *nicName)
{
    quarn::kix::ParamList instance;
    // Capacity 1 leaves room for the one pNic name that findFirst appends and removes for each
    // candidate.
    if (const QuarnStatus status = quarn::kix::openInstancePath(__func__, 1, instance); status != 0) {
        return status;
    }
    const auto outcome = quarn::kix::findFirst(KIX_NODE_net_pNics, instance.get(), [](KIX_ParamList *path) {
        // Zero-initialised so that only a value the read actually wrote can qualify. Any nonzero
        // byte counts as enabled.
        uint8_t capable = 0;
        const TVK_ReturnStatus status =
            KIX_Get(KIX_NODE_net_pNics_hwCapabilities_CAP_BMC_NIC, path, &capable, sizeof capable);
        if (status != TVK_OK) {
            return Probe{Verdict::Failed, status};
        }
        return Probe{capable != 0 ? Verdict::Qualifies : Verdict::Rejected};
    });
    // The null subject is logged as an empty string, since kNicTexts takes no subject.
    return quarn::kix::settle(__func__, __LINE__, outcome, kNicTexts, nullptr, nicName, QUARN_NAME_SIZE);
}

QuarnStatus Quarnlib_GetBmcNicName(char *nicName)
{
    QUARN_EXPORTED_CALL();
    return quarn::kix::bmcNicName(nicName);
}

QuarnStatus Quarnlib_GetBmcVSwitchName(const char *uplinkName, char *vswitchName)
{
    QUARN_EXPORTED_CALL();
    quarn::kix::ParamList instance;
    if (const QuarnStatus status = quarn::kix::openInstancePath(__func__, 1, instance); status != 0) {
        return status;
    }
    // The lambda captures uplinkName by reference. This holds because findFirst calls it only
    // before it returns.
    const auto outcome = quarn::kix::findFirst(KIX_NODE_net_portsets, instance.get(), [&](KIX_ParamList *path) {
        return quarn::kix::hasUplink(KIX_NODE_net_portsets_uplinks, path, uplinkName);
    });
    return quarn::kix::settle(__func__, __LINE__, outcome, kVSwitchTexts, uplinkName, vswitchName, QUARN_NAME_SIZE);
}

QuarnStatus quarn::kix::bmcTvkNicName(const char *uplinkName, char *tvknicName)
{
    quarn::kix::ParamList instance;
    // Capacity 2 holds the stack name added next plus the vNic name that findFirst appends. The
    // kernel NICs are enumerated under that stack.
    if (const QuarnStatus status = quarn::kix::openInstancePath(__func__, 2, instance); status != 0) {
        return status;
    }
    // The stack must be on the path before the search, because findFirst appends each vNic name
    // after it.
    if (const TVK_ReturnStatus status = KIX_ParamListAddString(instance.get(), quarn::kix::kDefaultStack);
        status != TVK_OK) {
        QUARN_LOG("Failed to add default stack string to param: %s", text(status));
        return quarn::status::kFailed;
    }
    const auto outcome =
        quarn::kix::findFirst(KIX_NODE_net_tcpip_instances_vNics, instance.get(), [&](KIX_ParamList *path) {
            return quarn::kix::hasUplink(KIX_NODE_net_tcpip_instances_vNics_uplinks, path, uplinkName);
        });
    return quarn::kix::settle(__func__, __LINE__, outcome, kTvkNicTexts, uplinkName, tvknicName, QUARN_NAME_SIZE);
}

QuarnStatus Quarnlib_GetBmcTvkNicName(const char *uplinkName, char *tvknicName)
{
    QUARN_EXPORTED_CALL();
    return quarn::kix::bmcTvkNicName(uplinkName, tvknicName);
}
