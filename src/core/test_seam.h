// SPDX-License-Identifier: Apache-2.0
// A process-wide value that tests replace (the clock's speed, the log's sink,
// the password's random source, the lock folder, the transport of new Redfish
// services). The shipped library only ever reads the value it was built with.
// Every seam is one of these, so each is safe to set and read from any thread.
#pragma once

#include <atomic>
#include <mutex>
#include <type_traits>
#include <utility>

namespace quarn {

template <class T, bool kPlain = std::is_trivially_copyable_v<T>>
class TestSeam;

// Plain values (numbers, function pointers) are read on hot paths: no lock.
template <class T>
class TestSeam<T, true> {
public:
    explicit constexpr TestSeam(T normal) : normal_(normal), value_(normal) {}

    T get() const { return value_.load(std::memory_order_acquire); }
    void set(T value) { value_.store(value, std::memory_order_release); }
    void reset() { set(normal_); }

private:
    const T normal_;
    std::atomic<T> value_;
};

// Anything else is read under a lock, and used in place so that callers of
// the seam are kept one at a time.
template <class T>
class TestSeam<T, false> {
public:
    explicit TestSeam(T normal) : normal_(normal), value_(std::move(normal)) {}

    T get() const
    {
        const std::lock_guard lock(mutex_);
        return value_;
    }
    void set(T value)
    {
        const std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    void reset() { set(normal_); }

    template <class Use>
    auto with(Use use) const
    {
        const std::lock_guard lock(mutex_);
        return use(value_);
    }

private:
    const T normal_;
    mutable std::mutex mutex_;
    T value_;
};

}  // namespace quarn
