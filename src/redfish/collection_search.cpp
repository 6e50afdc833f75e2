// SPDX-License-Identifier: Apache-2.0
#include "redfish/collection_search.h"

#include "redfish/member_text.h"

namespace quarn::redfish_collection {

PayloadPtr findMember(redfishPayload *collection, const char *memberName, std::string_view wanted)
{
    const size_t size = redfish::getCollectionSize(collection);
    for (size_t index = 0; index < size; ++index) {
        // Each member is read on its own; a member that fails to read is skipped rather than
        // ending the search.
        PayloadPtr member(redfish::getPayloadByIndex(collection, index));
        if (!member) {
            continue;
        }
        // memberName is taken as a whole path, so a name with '/' reads a nested text whose last
        // component is the member.
        const auto text = redfish_text::member(member.get(), redfish_text::TextProperty{memberName});
        if (text && *text == wanted) {
            return member;
        }
    }
    return nullptr;
}

}  // namespace quarn::redfish_collection
