// SPDX-License-Identifier: Apache-2.0
// Preloaded into a client (LD_PRELOAD), this object stands in for the kernel's
// IPMI driver at the system-call boundary: opening "/dev/ipmi0" while
// FAKE_IPMI_SOCKET names a responder socket yields a fake device, and the
// driver's ioctls, read, write and close on that descriptor are served here.
// Everything else, and everything while FAKE_IPMI_SOCKET is unset, goes
// straight to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "device.h"
#include "real_calls.h"

namespace fake_ipmi {
namespace {

constexpr const char *kDevicePath = "/dev/ipmi0";
constexpr const char *kSocketVariable = "FAKE_IPMI_SOCKET";

// RTLD_NEXT finds the next definition in lookup order, skipping this object's own interposed
// symbol.
template <class Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Reached from the interposed calls, possibly before static constructors ran
// and after destructors: built on first use and never destroyed.
struct Registry {
    std::mutex mutex;
    // Maps a client descriptor to its device. shared_ptr lets ioctl keep a device alive while
    // close removes it from the map.
    std::map<int, std::shared_ptr<FakeDevice>> devices;
};

Registry &registry()
{
    static Registry *instance = new Registry;
    return *instance;
}

// The number of registered devices. When it is zero, find and close skip the lock, which is the
// usual case for every other descriptor.
std::atomic<int> openDevices{0};

std::shared_ptr<FakeDevice> find(int fd)
{
    // The acquire load pairs with the release updates in openFake and close.
    if (openDevices.load(std::memory_order_acquire) == 0) {
        return nullptr;
    }
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.devices.find(fd);
    return it == r.devices.end() ? nullptr : it->second;
}

// Only an exact match of the path string is intercepted. An empty FAKE_IPMI_SOCKET counts as
// unset.
const char *socketFor(const char *path)
{
    if (path == nullptr || std::strcmp(path, kDevicePath) != 0) {
        return nullptr;
    }
    const char *socket = std::getenv(kSocketVariable);
    return socket != nullptr && socket[0] != '\0' ? socket : nullptr;
}

// The device is built outside the lock and registered under its pipe read end, which becomes the
// client's descriptor. On failure errno is what FakeDevice::open left.
int openFake(const char *socketPath, int flags)
{
    auto device = FakeDevice::open(socketPath, flags);
    if (!device) {
        return -1;
    }
    const int fd = device->descriptor();
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    r.devices[fd] = std::move(device);
    openDevices.fetch_add(1, std::memory_order_release);
    return fd;
}

// A mode argument exists only with O_CREAT or O_TMPFILE. O_TMPFILE spans several flag bits, hence
// the full-mask comparison.
mode_t modeArgument(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

int openPath(const char *path, int flags, mode_t mode)
{
    if (const char *socket = socketFor(path)) {
        return openFake(socket, flags);
    }
    return real::open(path, flags, mode);
}

// dirfd is ignored for the fake, since socketFor matches only the exact device path.
int openPathAt(int dirfd, const char *path, int flags, mode_t mode)
{
    if (const char *socket = socketFor(path)) {
        return openFake(socket, flags);
    }
    return real::openat(dirfd, path, flags, mode);
}

}  // namespace

namespace real {

int open(const char *path, int flags, mode_t mode)
{
    // Resolved once on first use; the variadic next definition receives mode as its third
    // argument.
    static const auto function = next<int (*)(const char *, int, ...)>("open");
    return function(path, flags, mode);
}

int openat(int dirfd, const char *path, int flags, mode_t mode)
{
    static const auto function = next<int (*)(int, const char *, int, ...)>("openat");
    return function(dirfd, path, flags, mode);
}

int ioctl(int fd, unsigned long request, void *argument)
{
    static const auto function = next<int (*)(int, unsigned long, ...)>("ioctl");
    return function(fd, request, argument);
}

ssize_t read(int fd, void *buffer, size_t count)
{
    static const auto function = next<ssize_t (*)(int, void *, size_t)>("read");
    return function(fd, buffer, count);
}

ssize_t write(int fd, const void *buffer, size_t count)
{
    static const auto function = next<ssize_t (*)(int, const void *, size_t)>("write");
    return function(fd, buffer, count);
}

int close(int fd)
{
    static const auto function = next<int (*)(int)>("close");
    return function(fd);
}

}  // namespace real
}  // namespace fake_ipmi

using namespace fake_ipmi;

extern "C" {

// Lets a program see that the fake is loaded.
__attribute__((visibility("default"))) extern const int fake_ipmi_shim_loaded;
// Any non-zero value works as the marker; it is exported so a program can look it up.
const int fake_ipmi_shim_loaded = 1;

__attribute__((visibility("default"))) int open(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openPath(path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openPath(path, flags, mode);
}

__attribute__((visibility("default"))) int openat(int dirfd, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openPathAt(dirfd, path, flags, mode);
}

__attribute__((visibility("default"))) int openat64(int dirfd, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    return openPathAt(dirfd, path, flags, mode);
}

// The fortified variants that programs built with _FORTIFY_SOURCE call.
__attribute__((visibility("default"))) int __open_2(const char *path, int flags) { return openPath(path, flags, 0); }
// The fortified forms carry no mode argument, so 0 is passed.
__attribute__((visibility("default"))) int __open64_2(const char *path, int flags) { return openPath(path, flags, 0); }
__attribute__((visibility("default"))) int __openat_2(int dirfd, const char *path, int flags)
{
    return openPathAt(dirfd, path, flags, 0);
}
__attribute__((visibility("default"))) int __openat64_2(int dirfd, const char *path, int flags)
{
    return openPathAt(dirfd, path, flags, 0);
}

// The third argument is always taken as one pointer. A fake descriptor goes to its device; any
// other goes on to the C library.
__attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void *argument = va_arg(args, void *);
    va_end(args);
    if (const auto device = find(fd)) {
        return device->control(request, argument);
    }
    return real::ioctl(fd, request, argument);
}

// The driver has no read or write: the kernel answers EINVAL.
__attribute__((visibility("default"))) ssize_t read(int fd, void *buffer, size_t count)
{
    // Only registered descriptors get EINVAL; the device's own pipe I/O uses real::read and
    // real::write to get past this check.
    if (find(fd)) {
        errno = EINVAL;
        return -1;
    }
    return real::read(fd, buffer, count);
}

__attribute__((visibility("default"))) ssize_t write(int fd, const void *buffer, size_t count)
{
    if (find(fd)) {
        errno = EINVAL;
        return -1;
    }
    return real::write(fd, buffer, count);
}

// The entry is removed under the lock, and its descriptor is released so the device's destructor
// leaves it alone. The destructor runs when the last holder, possibly a concurrent ioctl, drops
// the device, and it closes the write end and the socket then.
__attribute__((visibility("default"))) int close(int fd)
{
    if (openDevices.load(std::memory_order_acquire) > 0) {
        std::shared_ptr<FakeDevice> device;
        {
            Registry &r = registry();
            std::lock_guard lock(r.mutex);
            const auto it = r.devices.find(fd);
            if (it != r.devices.end()) {
                device = std::move(it->second);
                r.devices.erase(it);
                openDevices.fetch_sub(1, std::memory_order_release);
            }
        }
        if (device) {
            device->releaseDescriptor();
        }
    }
    // Every close ends here, so the client's pipe read end is closed exactly once.
    return real::close(fd);
}

}  // extern "C"
