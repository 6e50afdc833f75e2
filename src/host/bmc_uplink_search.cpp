// SPDX-License-Identifier: Apache-2.0
// Which physical NIC carries the BMC link, and which virtual switch and
// kernel NIC sit on it.
#include <cstdint>

#include "core/log.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "host/kix_search.h"
#include "zezodovo.h"

namespace {

using quarn::kix::Probe;
using Kind = quarn::kix::SearchOutcome::Kind;
using Verdict = Probe::Verdict;


const char *text(TVK_ReturnStatus status) { return TVK_ReturnStatusToString(status); }

}  // namespace

QuarnStatus Quarnlib_GetBmcNicName(char *nicName)
{
    quarn::kix::ParamList instance;
    if (const QuarnStatus status = quarn::kix::openInstancePath(__func__, 1, instance); status != 0) {
        return status;
    }
    const auto outcome = quarn::kix::findFirst(KIX_NODE_net_pNics, instance.get(), [](KIX_ParamList *path) {
        uint8_t capable = 0;
        const TVK_ReturnStatus status =
            KIX_Get(KIX_NODE_net_pNics_hwCapabilities_CAP_BMC_NIC, path, &capable, sizeof capable);
        if (status != TVK_OK) {
            return Probe{Verdict::Failed, status};
        }
        return Probe{capable != 0 ? Verdict::Qualifies : Verdict::Rejected};
    });
    switch (outcome.kind) {
    case Kind::Found:
        quarn::copyBounded(nicName, QUARN_NAME_SIZE, outcome.name);
        return quarn::status::kSuccess;
    case Kind::NotFound:
        QUARN_LOG("tvnic with CAP_BMC_NIC enabled not found");
        return quarn::status::kNotFound;
    case Kind::ListFailed:
        QUARN_LOG("Failed to get list of pNics: %s", text(outcome.status));
        break;
    case Kind::AppendFailed:
        QUARN_LOG("Failed to to add pNic %s to param list: %s", outcome.name, text(outcome.status));
        break;
    case Kind::ProbeFailed:
        QUARN_LOG("Failed to check CAP_BMC_NIC for pNic %d: %s", static_cast<int>(outcome.index),
                  text(outcome.status));
        break;
    }
    return quarn::status::kFailed;
}

QuarnStatus Quarnlib_GetBmcVSwitchName(const char *uplinkName, char *vswitchName)
{
    quarn::kix::ParamList instance;
    if (const QuarnStatus status = quarn::kix::openInstancePath(__func__, 1, instance); status != 0) {
        return status;
    }
    const auto outcome = quarn::kix::findFirst(KIX_NODE_net_portsets, instance.get(), [&](KIX_ParamList *path) {
        return quarn::kix::hasUplink(KIX_NODE_net_portsets_uplinks, path, uplinkName);
    });
    switch (outcome.kind) {
    case Kind::Found:
        quarn::copyBounded(vswitchName, QUARN_NAME_SIZE, outcome.name);
        return quarn::status::kSuccess;
    case Kind::NotFound:
        QUARN_LOG("BMC vSwitch with uplink %s not found", uplinkName);
        return quarn::status::kNotFound;
    case Kind::ListFailed:
        QUARN_LOG("Failed to get list of vSwitches: %s", text(outcome.status));
        break;
    case Kind::AppendFailed:
        QUARN_LOG("Failed to to add vswitch name %s to param list: %s", outcome.name, text(outcome.status));
        break;
    case Kind::ProbeFailed:
        QUARN_LOG("Failed to get list of uplinks of vswitch %s: %s", outcome.name, text(outcome.status));
        break;
    }
    return quarn::status::kFailed;
}

QuarnStatus Quarnlib_GetBmcTvkNicName(const char *uplinkName, char *tvknicName)
{
    quarn::kix::ParamList instance;
    if (const QuarnStatus status = quarn::kix::openInstancePath(__func__, 2, instance); status != 0) {
        return status;
    }
    if (const TVK_ReturnStatus status = KIX_ParamListAddString(instance.get(), quarn::kix::kDefaultStack);
        status != TVK_OK) {
        QUARN_LOG("Failed to add default stack string to param: %s", text(status));
        return quarn::status::kFailed;
    }
    const auto outcome =
        quarn::kix::findFirst(KIX_NODE_net_tcpip_instances_vNics, instance.get(), [&](KIX_ParamList *path) {
            return quarn::kix::hasUplink(KIX_NODE_net_tcpip_instances_vNics_uplinks, path, uplinkName);
        });
    switch (outcome.kind) {
    case Kind::Found:
        quarn::copyBounded(tvknicName, QUARN_NAME_SIZE, outcome.name);
        return quarn::status::kSuccess;
    case Kind::NotFound:
        QUARN_LOG("BMC tvkNic with uplink %s not found", uplinkName);
        return quarn::status::kNotFound;
    case Kind::ListFailed:
        QUARN_LOG("Failed to get list of tvk NICs: %s", text(outcome.status));
        break;
    case Kind::AppendFailed:
        QUARN_LOG("Failed to to add tvk NIC name %s to param list: %s", outcome.name, text(outcome.status));
        break;
    case Kind::ProbeFailed:
        QUARN_LOG("Failed to get list of uplinks of tvk NIC %s: %s", outcome.name, text(outcome.status));
        break;
    }
    return quarn::status::kFailed;
}
