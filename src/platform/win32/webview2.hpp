// The web view on Windows: the Microsoft Edge WebView2 Runtime, reached
// through its COM interfaces, which this backend declares itself.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "config/assets.hpp"
#include "shell/result.hpp"

namespace qv::win32 {

// The installed runtime's version, from the "pv" value under
// EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5} in HKLM, HKLM's
// WOW6432Node and HKCU; nothing when no runtime is installed.
std::optional<std::wstring> installed_webview2_version();

// A runtime's version, "131.0.2903.70" as four numbers; nothing for any other text.
using RuntimeVersion = std::array<unsigned, 4>;
std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text);

// Whether a failure to create the host came from the want of a runtime (none
// installed, or the loader found none), as opposed to one that failed.
bool is_runtime_missing(const Error& failure);

// Whether the web view has a runtime to start: one installed, or
// WebView2Loader.dll beside the program to find one.
bool webview2_runtime_available();

struct WebViewOptions {
    std::wstring first_address;
    std::wstring user_data_folder;  // where the runtime keeps site data
    // Local content is answered at this plain-http origin, e.g. "http://qv.localhost".
    std::wstring local_origin;
    bool transparent = true;  // default background alpha 0
    bool zoom_control = false;
    bool scripts = true;
    bool developer_tools = false;
    std::optional<std::wstring> user_agent;
};

struct WebViewCallbacks {
    // Every request under local_origin; path without the origin.
    std::function<LocalResponse(std::string_view path)> answer_local;
    // A web message from a page of local content: the source document's URI
    // and the message as JSON. Returns the JSON reply to post back to the
    // page. A message from any other source never gets here.
    std::function<std::string(std::wstring_view source_uri, std::string_view json)> on_web_message;
};

class WebView2Host {
public:
    // Creates the environment (from the installed runtime's own library, or
    // through WebView2Loader.dll beside the exe where none is installed) and
    // a controller filling `parent`. Runs the calling thread's messages until
    // both are made.
    static Result<std::unique_ptr<WebView2Host>> create(HWND parent, const WebViewOptions& options,
                                                        WebViewCallbacks callbacks);

    // Keeps the view filling its parent's client area.
    void resize_to_parent();
    // Posts a message (JSON text) to the page shown now.
    void post_to_page(std::string_view json);
    // Gives the keyboard focus to the page, as the parent window gets it.
    void focus_page();
    // Tells the runtime that the parent window moved, so that the page's
    // pop-ups (selects, tooltips) open where the page now is.
    void parent_moved();
    // The runtime's browser process, whose children are the page's renderer
    // and the runtime's other helpers; nothing when the runtime does not say.
    [[nodiscard]] std::optional<DWORD> browser_process_id() const;
    // Releases the controller and the environment.
    ~WebView2Host();
    WebView2Host(const WebView2Host&) = delete;
    WebView2Host& operator=(const WebView2Host&) = delete;

    struct State;

private:
    explicit WebView2Host(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace qv::win32
