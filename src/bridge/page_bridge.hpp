// One web view's end of the page bridge: the calls of its pages decoded,
// held against the access grant and answered from the window-shell
// interface, and the events of every view of the run. Each backend carries
// the calls to it and the events from it, and nothing else of the bridge.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "config/access_grant.hpp"
#include "config/app_context.hpp"
#include "config/bridge_call.hpp"
#include "shell/result.hpp"
#include "shell/shell.hpp"

namespace qv {

class PageBridge {
public:
    // Hands an event to the page shown now: its name and its payload as JSON text.
    using Deliver = std::function<void(const std::string& event, const std::string& payload)>;

    // `engine` names the web view engine and its version ("WebKitGTK 2.50.6").
    PageBridge(Window& window, std::string window_label, const AppContext& context, std::string engine,
               Deliver deliver);
    ~PageBridge();
    PageBridge(const PageBridge&) = delete;
    PageBridge& operator=(const PageBridge&) = delete;

    // A call as a page of `origin` sent it: the answer as JSON text, or why
    // there is none ("malformed call: ...", "refused: ...", "unsupported on
    // this platform: ...", or what the operation needed and did not get).
    Result<std::string> answer(std::string_view json, OriginKind origin);

private:
    Result<std::string> carry_out(std::string_view operation, const JsonValue& args);
    Result<std::string> window_operation(std::string_view operation, const JsonValue& args);
    Result<std::string> emit(const JsonValue& args, const std::string* target);

    Window& window_;
    std::string label_;
    const AppContext& context_;
    std::string engine_;
    Deliver deliver_;
    std::map<std::uint32_t, std::string> listeners_;  // id → event name
};

}  // namespace qv
