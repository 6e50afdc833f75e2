#include "redfish/member_path.h"

namespace quarn::redfish_path {

MemberPath memberById(std::string_view collection, const char *id, std::string_view below)
{
    const std::string_view value = id != nullptr ? id : "";
    MemberPath path{std::string(collection), value.find_first_of("/[]") == std::string_view::npos};
    path.text += "[Id=";
    path.text += value;
    path.text += ']';
    path.text += below;
    return path;
}

PayloadPtr getMember(redfish::Service *service, const MemberPath &path)
{
    return path.sendable ? getPayload(service, path.text.c_str()) : nullptr;
}

}  // namespace quarn::redfish_path
