// SPDX-License-Identifier: Apache-2.0
// Stops the shared simulator when the program's tests are done.
#include "simulator_fixture.h"

namespace {
[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new redfish_writes_test::SharedSimulator);
}
