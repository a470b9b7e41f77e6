// Any text a page could send through the bridge. The decoder either refuses
// it with a description or gives a call whose text, as the bridge's encoder
// writes it, decodes to the same call; and the access check lets that call through only for a local
// page of "main" and only for a granted operation.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "config/access_grant.hpp"
#include "config/bridge_call.hpp"

namespace {

// The product's own encoder: what it writes of a decoded call must decode
// to the same call.
std::string canonical(const qv::BridgeCall& call) {
    return qv::json_text(
        qv::JsonValue{qv::JsonObject{{"args", call.args}, {"operation", qv::JsonValue{call.operation}}}});
}

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qv::AccessGrant grant = qv::compiled_access_grant();
    static const std::set<std::string_view> granted = [] {
        std::set<std::string_view> names;
        for (const qv::OperationFamily& family : qv::operation_catalogue()) {
            names.insert(family.default_set.begin(), family.default_set.end());
        }
        return names;
    }();

    const auto call = qv::decode_bridge_call(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!call) {
        require(call.error().description.starts_with("malformed call: "));
        return 0;
    }

    // Canonical numbers can be longer than the page's ("1e5" is "1e+05"),
    // so a text near the size limit may not fit again.
    const std::string text = canonical(*call);
    if (text.size() <= 64 * 1024) {
        const auto again = qv::decode_bridge_call(text);
        require(again && canonical(*again) == text);
    }

    const std::string& operation = call->operation;
    require(grant.check(operation, "main", "main", qv::OriginKind::remote) == qv::Access::refused);
    require(grant.check(operation, "mainx", "mainx", qv::OriginKind::local) == qv::Access::refused);
    require((grant.check(operation, "main", "main", qv::OriginKind::local) == qv::Access::allowed) ==
            granted.contains(operation));
    return 0;
}
