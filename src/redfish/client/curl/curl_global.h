// SPDX-License-Identifier: Apache-2.0
// libcurl's process-wide initialisation, done once and never undone: other
// threads may still hold handles while a caller would tear it down.
#pragma once

namespace quarn {

// true when libcurl is initialised; the first call does the work.
bool initCurlOnce();

}  // namespace quarn
