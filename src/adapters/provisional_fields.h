// SPDX-License-Identifier: Apache-2.0
// The VendorSpec fields one initialisation writes. Unless it succeeds, every
// field it wrote is released and cleared again when it returns, so a failed
// initialisation leaves no stale credential or URL behind.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "core/text.h"
#include "zezodovo.h"

namespace quarn::vendor {

using Field = char *VendorSpec::*;

class ProvisionalFields {
public:
    explicit ProvisionalFields(VendorSpec &spec) : spec_(spec) {}
    ~ProvisionalFields()
    {
        if (!kept_) {
            for (size_t i = 0; i < count_; ++i) {
                releaseOwned(spec_.*written_[i]);
            }
        }
    }
    ProvisionalFields(const ProvisionalFields &) = delete;
    ProvisionalFields &operator=(const ProvisionalFields &) = delete;

    // Replaces the field with a copy of value. A copy that cannot be made
    // leaves the field NULL; the credential check then fails on its own.
    void set(Field field, const char *value)
    {
        replaceOwned(spec_.*field, value);
        if (std::find(written_.begin(), written_.begin() + count_, field) == written_.begin() + count_) {
            written_[count_++] = field;
        }
    }

    void release(Field field) { releaseOwned(spec_.*field); }

    // The initialisation succeeded: the fields stay as they are.
    void keep() { kept_ = true; }

    VendorSpec &spec() const { return spec_; }

private:
    VendorSpec &spec_;
    // Every string field of the record fits.
    std::array<Field, 8> written_{};
    size_t count_ = 0;
    bool kept_ = false;
};

}  // namespace quarn::vendor
