// SPDX-License-Identifier: Apache-2.0
// Every bound the client keeps with a BMC, in one place: what a call may cost
// in time, connections and memory.
#pragma once

#include <chrono>
#include <cstddef>

namespace redfish {

// One exchange, its redirects, busy pause and follow-up GET included: a call
// never waits on the BMC longer than its exchanges times this.
inline constexpr std::chrono::seconds kExchangeTimeLimit{60};
inline constexpr std::chrono::seconds kConnectTimeLimit{10};
// Same-origin redirects followed before the exchange fails.
inline constexpr int kMaxRedirects = 5;
// A body larger than this is a broken response, not something to hold in memory.
inline constexpr size_t kMaxBodyBytes = 32u * 1024u * 1024u;
// More pages than this end a collection's walk: a BMC's paging is broken by then.
inline constexpr size_t kMaxCollectionPages = 256;

// BMCs have few workers. Connections the whole process holds to one BMC
// origin, busy and idle, across threads and pins; reads one call makes at once
// to it are bounded alike.
inline constexpr size_t kMaxConnectionsPerOrigin = 4;
inline constexpr size_t kMaxReadsAtOnce = kMaxConnectionsPerOrigin;
// Idle lanes kept for the whole process, past which the oldest is closed.
inline constexpr size_t kMaxIdleLanes = 16;
// A BMC that refused or reset connections, or answered reads made together
// with 503, gets one request at a time for this long.
inline constexpr std::chrono::seconds kBackOffTime{60};

// Event streams: how long the head of a stream may take, the longest
// reconnect advice waited out (beyond it the wait polls), and how far the
// stream's own time limit lies past the watch's end, so that the watch, not
// libcurl's timer racing it, closes the stream when the time is up.
inline constexpr std::chrono::seconds kStreamHeadLimit{10};
inline constexpr std::chrono::seconds kLongestReconnectPause{60};
inline constexpr std::chrono::seconds kStreamOutlastsWatch{5};
// An event larger than this, its data and the line being read, is a broken
// stream, not something to hold in memory: it is dropped.
inline constexpr size_t kLargestEvent = kMaxBodyBytes;

}  // namespace redfish
