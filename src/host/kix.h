// SPDX-License-Identifier: Apache-2.0
// The platform's KIX interface as the library uses it: owned lists and the
// names every caller shares.
#pragma once

#include <memory>

#include "kovsys.h"
#include "zezodovo.h"

namespace quarn::kix {

struct ParamListDeleter {
    void operator()(KIX_ParamList *list) const { KIX_ParamListDestroy(list); }
};

// A parameter list or an enumerated instance list, released on every path.
using ParamList = std::unique_ptr<KIX_ParamList, ParamListDeleter>;

inline ParamList createInstanceList(int capacity)
{
    return ParamList(KIX_ParamListCreate(KIX_PARAM_LIST_INSTANCE, capacity));
}

inline ParamList createInputList(int capacity)
{
    return ParamList(KIX_ParamListCreate(KIX_PARAM_LIST_INPUT, capacity));
}

// 0 when the running kernel is the one the platform library was built for.
QuarnStatus checkSignature();

// The TCP/IP stack whose kernel NICs reach the BMC.
inline constexpr char kDefaultStack[] = "defaultTcpipStack";

}  // namespace quarn::kix
