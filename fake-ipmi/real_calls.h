// SPDX-License-Identifier: Apache-2.0
// The C library's own functions behind the ones this object interposes.
#pragma once

#include <sys/types.h>

namespace fake_ipmi::real {

int open(const char *path, int flags, mode_t mode);
int openat(int dirfd, const char *path, int flags, mode_t mode);
int ioctl(int fd, unsigned long request, void *argument);
ssize_t read(int fd, void *buffer, size_t count);
ssize_t write(int fd, const void *buffer, size_t count);
int close(int fd);

}  // namespace fake_ipmi::real
