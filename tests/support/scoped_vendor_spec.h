// SPDX-License-Identifier: Apache-2.0
// A VendorSpec record owned by a test, as a DPU-side caller owns one.
#pragma once

#include <cstdlib>
#include <cstring>

#include "zezodovo.h"

namespace testing_support {

class ScopedVendorSpec {
public:
    ScopedVendorSpec() : record_(static_cast<VendorSpec *>(std::calloc(1, sizeof(VendorSpec)))), previous_(vendorSpec)
    {
        vendorSpec = record_;
    }
    ~ScopedVendorSpec()
    {
        char **strings[] = {&record_->serverUrl, &record_->oemPath,    &record_->userName,
                            &record_->password,  &record_->token,      &record_->vendorName,
                            &record_->oemName,   &record_->sessionId};
        for (char **field : strings) {
            std::free(*field);
        }
        std::free(record_);
        vendorSpec = previous_;
    }
    ScopedVendorSpec(const ScopedVendorSpec &) = delete;
    ScopedVendorSpec &operator=(const ScopedVendorSpec &) = delete;

    VendorSpec *operator->() const { return record_; }
    VendorSpec &operator*() const { return *record_; }

    // Replaces a string field with a heap copy (nullptr clears it).
    static void set(char *&field, const char *value)
    {
        std::free(field);
        field = value != nullptr ? strdup(value) : nullptr;
    }

private:
    VendorSpec *record_;
    VendorSpec *previous_;
};

}  // namespace testing_support
