#include "platform/win32/webview2.hpp"

#include <objbase.h>
#include <shlwapi.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstdio>
#include <utility>

#include "platform/win32/navigation_end.hpp"
#include "platform/win32/text.hpp"
#include "platform/win32/webview2_com.hpp"

namespace qv::win32 {

using webview2::Color;
using webview2::EventRegistrationToken;
using webview2::ICoreWebView2;
using webview2::ICoreWebView2Controller;
using webview2::ICoreWebView2Controller2;
using webview2::ICoreWebView2Controller4;
using webview2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
using webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
using webview2::ICoreWebView2Environment;
using webview2::ICoreWebView2NavigationCompletedEventArgs;
using webview2::ICoreWebView2NavigationCompletedEventArgs2;
using webview2::ICoreWebView2NavigationCompletedEventHandler;
using webview2::ICoreWebView2NavigationStartingEventArgs;
using webview2::ICoreWebView2NavigationStartingEventHandler;
using webview2::ICoreWebView2NewWindowRequestedEventArgs;
using webview2::ICoreWebView2NewWindowRequestedEventHandler;
using webview2::ICoreWebView2ProcessFailedEventArgs;
using webview2::ICoreWebView2ProcessFailedEventHandler;
using webview2::ICoreWebView2Settings;
using webview2::ICoreWebView2Settings2;
using webview2::ICoreWebView2WebMessageReceivedEventArgs;
using webview2::ICoreWebView2WebMessageReceivedEventHandler;
using webview2::ICoreWebView2WebResourceRequest;
using webview2::ICoreWebView2WebResourceRequestedEventArgs;
using webview2::ICoreWebView2WebResourceRequestedEventHandler;
using webview2::ICoreWebView2WebResourceResponse;
using webview2::MoveFocusReason;
using webview2::WebResourceContext;

namespace {

// One owned reference to a COM object.
template <class Interface>
class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other) {
            reset();
            pointer_ = std::exchange(other.pointer_, nullptr);
        }
        return *this;
    }
    ~ComRef() { reset(); }

    // Takes over a reference the caller holds.
    static ComRef adopt(Interface* pointer) {
        ComRef owned;
        owned.pointer_ = pointer;
        return owned;
    }
    // Takes a reference of its own to a borrowed pointer.
    static ComRef retain(Interface* pointer) {
        if (pointer != nullptr) pointer->AddRef();
        return adopt(pointer);
    }

    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    // For an out parameter; lets go of what was held.
    Interface** put() {
        reset();
        return &pointer_;
    }
    void reset() {
        if (pointer_ != nullptr) std::exchange(pointer_, nullptr)->Release();
    }

private:
    Interface* pointer_ = nullptr;
};

// A string the callee allocated with CoTaskMemAlloc.
class CoTaskString {
public:
    CoTaskString() = default;
    CoTaskString(const CoTaskString&) = delete;
    CoTaskString& operator=(const CoTaskString&) = delete;
    ~CoTaskString() { CoTaskMemFree(text_); }

    LPWSTR* put() {
        CoTaskMemFree(std::exchange(text_, nullptr));
        return &text_;
    }
    std::wstring_view view() const { return text_ != nullptr ? std::wstring_view(text_) : std::wstring_view(); }

private:
    LPWSTR text_ = nullptr;
};

std::string hresult_text(HRESULT result) {
    std::array<char, 11> text{};
    std::snprintf(text.data(), text.size(), "0x%08lX", static_cast<unsigned long>(result));
    return text.data();
}

Status checked(HRESULT result, std::string_view call) {
    if (FAILED(result)) return failure(std::string(call) + " failed: " + hresult_text(result));
    return {};
}

template <class Wanted, class Held>
Result<ComRef<Wanted>> query_interface(const ComRef<Held>& held, std::string_view wanted_name) {
    ComRef<Wanted> wanted;
    const HRESULT result = held->QueryInterface(Wanted::iid, reinterpret_cast<void**>(wanted.put()));
    if (FAILED(result)) return failure(std::string(wanted_name) + " is not available: " + hresult_text(result));
    return wanted;
}

// The objects the host hands to the runtime: each implements one callback
// interface, counts its references and deletes itself (as `Derived`) with the
// last Release. Like the interfaces, they have no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <class Derived, class Interface>
class ComObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID requested, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (requested == __uuidof(IUnknown) || requested == Interface::iid) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete static_cast<Derived*>(this);
        return left;
    }

private:
    std::atomic<ULONG> references_ = 1;
};

// Receives the outcome of one of the runtime's asynchronous creations. The
// waiter holds a reference of its own, so the outcome outlives whichever of
// the two lets go first.
template <class Interface, class Created>
class Creation final : public ComObject<Creation<Interface, Created>, Interface> {
public:
    HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code, Created* created) override {
        done = true;
        result = SUCCEEDED(error_code) && created == nullptr ? E_POINTER : error_code;
        object = ComRef<Created>::retain(created);
        return S_OK;
    }

    bool done = false;
    HRESULT result = E_PENDING;
    ComRef<Created> object;
};

// Hands each event of the view to `react`.
template <class Interface, class Arguments, class Reaction>
class EventHandler final : public ComObject<EventHandler<Interface, Arguments, Reaction>, Interface> {
public:
    explicit EventHandler(Reaction react) : react_(std::move(react)) {}

    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, Arguments* args) override {
        // No exception may unwind into the runtime's frames.
        try {
            return react_(sender, args);
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

private:
    Reaction react_;
};
#pragma GCC diagnostic pop

using EnvironmentCreation =
    Creation<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, ICoreWebView2Environment>;
using ControllerCreation = Creation<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, ICoreWebView2Controller>;

template <class Interface, class Arguments, class Reaction>
ComRef<Interface> make_event_handler(Reaction react) {
    return ComRef<Interface>::adopt(new EventHandler<Interface, Arguments, Reaction>(std::move(react)));
}

// The runtime completes its creations through messages posted to the
// calling thread: the single-threaded apartment that the caller entered with
// CoInitializeEx(COINIT_APARTMENTTHREADED) before create().
Status run_messages_until(const bool& done, std::string_view awaited) {
    while (!done) {
        MSG message;
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == -1) {
            return failure("GetMessage failed while waiting for " + std::string(awaited) + ": " + last_error_text());
        }
        if (got == 0) {
            // The program is quitting; its own message loop must see that too.
            PostQuitMessage(static_cast<int>(message.wParam));
            return failure("The program quit while waiting for " + std::string(awaited));
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return {};
}

constexpr std::wstring_view runtime_client_key =
    L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

std::optional<std::wstring> registry_text(HKEY root, const std::wstring& subkey, const wchar_t* name, DWORD view) {
    const DWORD flags = RRF_RT_REG_SZ | view;
    DWORD size = 0;
    if (RegGetValueW(root, subkey.c_str(), name, flags, nullptr, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(root, subkey.c_str(), name, flags, nullptr, text.data(), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    text.resize(size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

std::optional<std::wstring> environment_variable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

bool is_file(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Nothing when unknown: a relative path would look in the working folder.
std::optional<std::wstring> program_folder() {
    // Room for the longest path Windows allows, so one call is enough.
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    const std::size_t separator = path.find_last_of(L'\\');
    if (separator == std::wstring::npos) return std::nullopt;
    return path.substr(0, separator + 1);
}

// WebView2Loader.dll's public entry point.
using CreateEnvironmentWithOptions = HRESULT(STDMETHODCALLTYPE*)(
    PCWSTR browser_executable_folder, PCWSTR user_data_folder, IUnknown* environment_options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// The installed runtime's own entry point, which WebView2Loader.dll calls once it
// has found the runtime. Public hosts that do without the loader agree on it.
using CreateEnvironmentInternal = HRESULT(STDMETHODCALLTYPE*)(
    BOOL check_running_instance, int runtime_type, PCWSTR user_data_folder, IUnknown* environment_options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
constexpr int installed_runtime = 0;  // as opposed to 1, a fixed-version runtime in a folder of the program's

constexpr std::string_view runtime_not_found = "Could not find the WebView2 Runtime";

// Starts creating the environment; returns the name of the entry point used.
// The library that completes it stays loaded for the rest of the process:
// the runtime's threads may still run its code after the last Release.
Result<std::string_view> start_environment(PCWSTR user_data_folder,
                                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    std::string searched;
    const std::optional<std::wstring> folder = program_folder();
    const std::wstring loader_path = folder ? *folder + L"WebView2Loader.dll" : std::wstring();
    if (!folder) {
        searched = "the program's folder is unknown: " + last_error_text();
    } else if (!is_file(loader_path)) {
        searched = "no WebView2Loader.dll beside the program";
    } else if (HMODULE loader = LoadLibraryW(loader_path.c_str()); loader == nullptr) {
        searched = "WebView2Loader.dll could not be loaded: " + last_error_text();
    } else if (const auto create =
                   exported<CreateEnvironmentWithOptions>(loader, "CreateCoreWebView2EnvironmentWithOptions");
               create == nullptr) {
        FreeLibrary(loader);
        searched = "WebView2Loader.dll has no CreateCoreWebView2EnvironmentWithOptions";
    } else {
        const HRESULT started = create(nullptr, user_data_folder, nullptr, handler);
        // The loader's documented answer when it finds no runtime.
        if (started == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
            return failure(std::string(runtime_not_found) +
                           " (WebView2Loader.dll found none: " + hresult_text(started) + ")");
        }
        if (auto status = checked(started, "CreateCoreWebView2EnvironmentWithOptions"); !status) {
            return std::unexpected(status.error());
        }
        return "CreateCoreWebView2EnvironmentWithOptions";
    }

    const std::optional<std::wstring> version = installed_webview2_version();
    if (!version) {
        return failure(std::string(runtime_not_found) + " (" + searched + "; no runtime version in the registry)");
    }
    // A machine-wide runtime lives under Program Files (x86), a per-user one
    // under the user's local application data. The program is built for
    // x86-64 only, so the x64 client library is the one to load.
    std::wstring client_path;
    std::string looked_in;
    for (const wchar_t* root : {L"ProgramFiles(x86)", L"LOCALAPPDATA"}) {
        const std::optional<std::wstring> install_root = environment_variable(root);
        if (!install_root) continue;
        const std::wstring candidate = *install_root + L"\\Microsoft\\EdgeWebView\\Application\\" + *version +
                                       L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
        if (is_file(candidate)) {
            client_path = candidate;
            break;
        }
        looked_in += (looked_in.empty() ? "" : ", ") + narrow(candidate);
    }
    if (client_path.empty()) {
        return failure(std::string(runtime_not_found) + " (" + searched + "; none of " + looked_in + ")");
    }
    // The altered search path lets the library find its neighbours in its own folder.
    HMODULE client = LoadLibraryExW(client_path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (client == nullptr) {
        return failure(std::string(runtime_not_found) + " (" + searched + "; " + narrow(client_path) +
                       " could not be loaded: " + last_error_text() + ")");
    }
    const auto create = exported<CreateEnvironmentInternal>(client, "CreateWebViewEnvironmentWithOptionsInternal");
    if (create == nullptr) {
        FreeLibrary(client);
        return failure(std::string(runtime_not_found) + " (" + searched + "; " + narrow(client_path) +
                       " has no CreateWebViewEnvironmentWithOptionsInternal)");
    }
    if (auto status = checked(create(TRUE, installed_runtime, user_data_folder, nullptr, handler),
                              "CreateWebViewEnvironmentWithOptionsInternal");
        !status) {
        return std::unexpected(status.error());
    }
    return "CreateWebViewEnvironmentWithOptionsInternal";
}

Result<ComRef<ICoreWebView2Environment>> create_environment(const std::wstring& user_data_folder) {
    const auto creation = ComRef<EnvironmentCreation>::adopt(new EnvironmentCreation);
    // An empty folder leaves the choice to the runtime.
    const PCWSTR folder = user_data_folder.empty() ? nullptr : user_data_folder.c_str();
    const Result<std::string_view> entry_point = start_environment(folder, creation.get());
    if (!entry_point) return std::unexpected(entry_point.error());
    if (auto status = run_messages_until(creation->done, "the WebView2 environment"); !status) {
        return std::unexpected(status.error());
    }
    // The loader may also tell of a missing runtime once it has looked.
    if (creation->result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
        return failure(std::string(runtime_not_found) + " (" + std::string(*entry_point) +
                       " found none: " + hresult_text(creation->result) + ")");
    }
    if (auto status = checked(creation->result, *entry_point); !status) return std::unexpected(status.error());
    return std::move(creation->object);
}

Result<ComRef<ICoreWebView2Controller>> create_controller(const ComRef<ICoreWebView2Environment>& environment,
                                                          HWND parent) {
    const auto creation = ComRef<ControllerCreation>::adopt(new ControllerCreation);
    if (auto status =
            checked(environment->CreateCoreWebView2Controller(parent, creation.get()), "CreateCoreWebView2Controller");
        !status) {
        return std::unexpected(status.error());
    }
    if (auto status = run_messages_until(creation->done, "the WebView2 controller"); !status) {
        return std::unexpected(status.error());
    }
    if (auto status = checked(creation->result, "CreateCoreWebView2Controller"); !status) {
        return std::unexpected(status.error());
    }
    return std::move(creation->object);
}

// The path of a request for local content, without its query; nothing for
// any other address.
std::optional<std::wstring_view> local_path(std::wstring_view uri, std::wstring_view local_origin) {
    if (!uri.starts_with(local_origin)) return std::nullopt;
    std::wstring_view rest = uri.substr(local_origin.size());
    // Another host that merely begins like the origin, e.g. "http://qv.localhost.example".
    if (!rest.empty() && rest.front() != L'/' && rest.front() != L'?' && rest.front() != L'#') return std::nullopt;
    rest = rest.substr(0, rest.find_first_of(L"?#"));
    return rest.empty() ? std::wstring_view(L"/") : rest;
}

}  // namespace

struct WebView2Host::State {
    HWND parent = nullptr;
    std::wstring local_origin;
    WebViewCallbacks callbacks;
    // Released in reverse order: the view before its controller, both before the environment.
    ComRef<ICoreWebView2Environment> environment;
    ComRef<ICoreWebView2Controller> controller;
    ComRef<ICoreWebView2> webview;
    ComRef<ICoreWebView2Settings> settings;
    // Whether the navigation under way, or the document it led to, is local
    // content: the one kind of page that hears from the host.
    bool local_content = false;
    std::optional<EventRegistrationToken> web_resource_requested;
    std::optional<EventRegistrationToken> web_message_received;
    std::optional<EventRegistrationToken> navigation_starting;
    std::optional<EventRegistrationToken> navigation_completed;
    std::optional<EventRegistrationToken> new_window_requested;
    std::optional<EventRegistrationToken> process_failed;
};

namespace {

Status fill_parent(WebView2Host::State& state) {
    RECT client{};
    if (!GetClientRect(state.parent, &client)) return failure("GetClientRect failed: " + last_error_text());
    return checked(state.controller->put_Bounds(client), "put_Bounds");
}

Status apply_settings(WebView2Host::State& state, const WebViewOptions& options) {
    if (options.transparent) {
        auto controller2 = query_interface<ICoreWebView2Controller2>(state.controller, "ICoreWebView2Controller2");
        if (!controller2) return std::unexpected(controller2.error());
        if (auto status = checked((*controller2)->put_DefaultBackgroundColor(Color{.a = 0, .r = 0, .g = 0, .b = 0}),
                                  "put_DefaultBackgroundColor");
            !status) {
            return status;
        }
    }
    // The shell takes files dropped on the overlay, never the page: a file
    // dropped on the view would otherwise replace the HUD with the file.
    auto controller4 = query_interface<ICoreWebView2Controller4>(state.controller, "ICoreWebView2Controller4");
    if (!controller4) return std::unexpected(controller4.error());
    if (auto status = checked((*controller4)->put_AllowExternalDrop(FALSE), "put_AllowExternalDrop"); !status) {
        return status;
    }
    if (auto status = checked(state.webview->get_Settings(state.settings.put()), "get_Settings"); !status) {
        return status;
    }
    const ComRef<ICoreWebView2Settings>& settings = state.settings;
    struct Switch {
        std::string_view name;
        decltype(&ICoreWebView2Settings::put_IsZoomControlEnabled) put;
        bool on;
    };
    // AreDefaultContextMenusEnabled keeps the runtime's default. A page that
    // cannot be loaded leaves the view blank, never with the runtime's error page.
    const std::array switches = {
        Switch{"put_IsZoomControlEnabled", &ICoreWebView2Settings::put_IsZoomControlEnabled, options.zoom_control},
        Switch{"put_IsScriptEnabled", &ICoreWebView2Settings::put_IsScriptEnabled, options.scripts},
        Switch{"put_AreDevToolsEnabled", &ICoreWebView2Settings::put_AreDevToolsEnabled, options.developer_tools},
        // Each navigation turns web messages on for local content only, as it starts.
        Switch{"put_IsWebMessageEnabled", &ICoreWebView2Settings::put_IsWebMessageEnabled, false},
        Switch{"put_IsBuiltInErrorPageEnabled", &ICoreWebView2Settings::put_IsBuiltInErrorPageEnabled, false},
    };
    for (const Switch& setting : switches) {
        if (auto status = checked((settings.get()->*setting.put)(setting.on ? TRUE : FALSE), setting.name); !status) {
            return status;
        }
    }
    if (options.user_agent) {
        auto settings2 = query_interface<ICoreWebView2Settings2>(settings, "ICoreWebView2Settings2");
        if (!settings2) return std::unexpected(settings2.error());
        return checked((*settings2)->put_UserAgent(options.user_agent->c_str()), "put_UserAgent");
    }
    return {};
}

HRESULT answer_web_resource(WebView2Host::State& state, ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComRef<ICoreWebView2WebResourceRequest> request;
    if (const HRESULT result = args->get_Request(request.put()); FAILED(result)) return result;
    CoTaskString uri;
    if (const HRESULT result = request->get_Uri(uri.put()); FAILED(result)) return result;
    const std::optional<std::wstring_view> path = local_path(uri.view(), state.local_origin);
    // Not local content: the runtime goes on with the request as usual.
    if (!path) return S_OK;

    const LocalResponse answer = state.callbacks.answer_local(narrow(*path));
    if (answer.body.size() > UINT_MAX) return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    const ComRef<IStream> body = ComRef<IStream>::adopt(
        SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()), static_cast<UINT>(answer.body.size())));
    if (!body) return E_OUTOFMEMORY;
    const std::wstring headers = L"Content-Type: " + wide(answer.content_type);
    ComRef<ICoreWebView2WebResourceResponse> response;
    if (const HRESULT result =
            state.environment->CreateWebResourceResponse(body.get(), 200, L"OK", headers.c_str(), response.put());
        FAILED(result)) {
        return result;
    }
    return args->put_Response(response.get());
}

HRESULT answer_web_message(WebView2Host::State& state, ICoreWebView2* sender,
                           ICoreWebView2WebMessageReceivedEventArgs* args) {
    CoTaskString source;
    if (const HRESULT result = args->get_Source(source.put()); FAILED(result)) return result;
    // A message that is not from local content is dropped unread and
    // unanswered: a remote page learns nothing, not even that a host listens.
    if (!local_path(source.view(), state.local_origin)) return S_OK;
    CoTaskString json;
    if (const HRESULT result = args->get_WebMessageAsJson(json.put()); FAILED(result)) return result;
    const std::string reply = state.callbacks.on_web_message(source.view(), narrow(json.view()));
    return sender->PostWebMessageAsJson(wide(reply).c_str());
}

// A page that could not be loaded leaves nothing over the game: the view is
// hidden, and nothing shows it again for the rest of the run, whatever it
// loads next. The program does not load the page again.
HRESULT answer_navigation_end(WebView2Host::State& state, ICoreWebView2NavigationCompletedEventArgs* args) {
    NavigationEnd end;
    BOOL succeeded = FALSE;
    if (const HRESULT result = args->get_IsSuccess(&succeeded); FAILED(result)) return result;
    end.succeeded = succeeded != FALSE;
    if (const HRESULT result = args->get_WebErrorStatus(&end.error); FAILED(result)) return result;
    // A runtime too old to tell the HTTP status leaves it 0: every failed
    // navigation then counts as one that had no answer.
    ComRef<ICoreWebView2NavigationCompletedEventArgs2> with_status;
    if (SUCCEEDED(args->QueryInterface(ICoreWebView2NavigationCompletedEventArgs2::iid,
                                       reinterpret_cast<void**>(with_status.put())))) {
        if (const HRESULT result = with_status->get_HttpStatusCode(&end.http_status); FAILED(result)) return result;
    }
    if (!hides_the_view(end)) return S_OK;
    return state.controller->put_IsVisible(FALSE);
}

// Web messages reach the host only while local content is shown: the runtime
// is told as each navigation of the view starts, before any of the new
// document's script can run.
HRESULT answer_navigation_start(WebView2Host::State& state, ICoreWebView2NavigationStartingEventArgs* args) {
    CoTaskString uri;
    if (const HRESULT result = args->get_Uri(uri.put()); FAILED(result)) return result;
    state.local_content = local_path(uri.view(), state.local_origin).has_value();
    return state.settings->put_IsWebMessageEnabled(state.local_content ? TRUE : FALSE);
}

// The overlay is one window: a page's window.open or target=_blank opens
// nothing, neither in the overlay nor in a browser window of the runtime's.
HRESULT refuse_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) { return args->put_Handled(TRUE); }

// The web view's processes are gone: the view is hidden for the rest of the
// run, so that the game shows through with no HUD, and the program goes on.
HRESULT answer_process_failure(WebView2Host::State& state) { return state.controller->put_IsVisible(FALSE); }

// Registers `react` for one event of the view through `add`, and keeps the
// receipt in `token` for the destructor.
template <class Handler, class Arguments, class Reaction, class Add>
Status listen(WebView2Host::State& state, Add add, std::string_view name, std::optional<EventRegistrationToken>& token,
              Reaction react) {
    const auto handler = make_event_handler<Handler, Arguments>(std::move(react));
    EventRegistrationToken received{};
    if (auto status = checked((state.webview.get()->*add)(handler.get(), &received), name); !status) return status;
    token = received;
    return {};
}

Status listen_to_page(WebView2Host::State& state) {
    const std::wstring filter = state.local_origin + L"/*";
    if (auto status = checked(state.webview->AddWebResourceRequestedFilter(filter.c_str(), WebResourceContext::all),
                              "AddWebResourceRequestedFilter");
        !status) {
        return status;
    }
    // The handlers reach the state through a plain pointer: the destructor
    // removes them before the state goes.
    WebView2Host::State* const host_state = &state;
    if (auto status = listen<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2WebResourceRequestedEventArgs>(
            state, &ICoreWebView2::add_WebResourceRequested, "add_WebResourceRequested", state.web_resource_requested,
            [host_state](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                return answer_web_resource(*host_state, args);
            });
        !status) {
        return status;
    }
    if (auto status = listen<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2WebMessageReceivedEventArgs>(
            state, &ICoreWebView2::add_WebMessageReceived, "add_WebMessageReceived", state.web_message_received,
            [host_state](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
                return answer_web_message(*host_state, sender, args);
            });
        !status) {
        return status;
    }
    if (auto status = listen<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2NavigationCompletedEventArgs>(
            state, &ICoreWebView2::add_NavigationCompleted, "add_NavigationCompleted", state.navigation_completed,
            [host_state](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                return answer_navigation_end(*host_state, args);
            });
        !status) {
        return status;
    }
    if (auto status = listen<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2NavigationStartingEventArgs>(
            state, &ICoreWebView2::add_NavigationStarting, "add_NavigationStarting", state.navigation_starting,
            [host_state](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                return answer_navigation_start(*host_state, args);
            });
        !status) {
        return status;
    }
    if (auto status = listen<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2NewWindowRequestedEventArgs>(
            state, &ICoreWebView2::add_NewWindowRequested, "add_NewWindowRequested", state.new_window_requested,
            [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) { return refuse_new_window(args); });
        !status) {
        return status;
    }
    return listen<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2ProcessFailedEventArgs>(
        state, &ICoreWebView2::add_ProcessFailed, "add_ProcessFailed", state.process_failed,
        [host_state](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*) {
            return answer_process_failure(*host_state);
        });
}

}  // namespace

std::optional<std::wstring> installed_webview2_version() {
    struct Record {
        HKEY root;
        std::wstring subkey;
        DWORD view;
    };
    const std::array records = {
        Record{HKEY_LOCAL_MACHINE, L"SOFTWARE\\" + std::wstring(runtime_client_key), RRF_SUBKEY_WOW6464KEY},
        Record{HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\" + std::wstring(runtime_client_key),
               RRF_SUBKEY_WOW6464KEY},
        Record{HKEY_CURRENT_USER, L"Software\\" + std::wstring(runtime_client_key), 0},
    };
    for (const Record& record : records) {
        std::optional<std::wstring> version = registry_text(record.root, record.subkey, L"pv", record.view);
        // An uninstalled runtime may leave its key behind with an empty or zero version.
        if (version && !version->empty() && *version != L"0.0.0.0") return version;
    }
    return std::nullopt;
}

bool is_runtime_missing(const Error& failure) { return failure.description.starts_with(runtime_not_found); }

bool webview2_runtime_available() {
    if (installed_webview2_version()) return true;
    const std::optional<std::wstring> folder = program_folder();
    return folder && is_file(*folder + L"WebView2Loader.dll");
}

WebView2Host::WebView2Host(std::unique_ptr<State> state) : state_(std::move(state)) {}

Result<std::unique_ptr<WebView2Host>> WebView2Host::create(HWND parent, const WebViewOptions& options,
                                                           WebViewCallbacks callbacks) {
    // The host exists from the start, so that a failure part-way is cleaned
    // up by its destructor.
    std::unique_ptr<WebView2Host> host(new WebView2Host(std::make_unique<State>()));
    State& state = *host->state_;
    state.parent = parent;
    state.local_origin = options.local_origin;
    state.callbacks = std::move(callbacks);

    auto environment = create_environment(options.user_data_folder);
    if (!environment) return std::unexpected(environment.error());
    state.environment = std::move(*environment);

    auto controller = create_controller(state.environment, parent);
    if (!controller) return std::unexpected(controller.error());
    state.controller = std::move(*controller);
    if (auto status = checked(state.controller->get_CoreWebView2(state.webview.put()), "get_CoreWebView2"); !status) {
        return std::unexpected(status.error());
    }

    if (auto status = apply_settings(state, options); !status) return std::unexpected(status.error());
    if (auto status = listen_to_page(state); !status) return std::unexpected(status.error());
    if (auto status = fill_parent(state); !status) return std::unexpected(status.error());
    if (auto status = checked(state.controller->put_IsVisible(TRUE), "put_IsVisible"); !status) {
        return std::unexpected(status.error());
    }
    if (auto status = checked(state.webview->Navigate(options.first_address.c_str()), "Navigate"); !status) {
        return std::unexpected(status.error());
    }
    return host;
}

void WebView2Host::post_to_page(std::string_view json) {
    // A remote page hears nothing from the host, events included.
    if (!state_->webview || !state_->local_content) return;
    (void)state_->webview->PostWebMessageAsJson(wide(json).c_str());  // dropped: a page that is gone hears nothing
}

void WebView2Host::resize_to_parent() {
    // dropped: the view keeps its last bounds
    static_cast<void>(fill_parent(*state_));
}

void WebView2Host::focus_page() {
    // dropped: the keyboard stays with the overlay window, and the next focus tries again
    static_cast<void>(state_->controller->MoveFocus(MoveFocusReason::programmatic));
}

void WebView2Host::parent_moved() {
    // dropped: the page's pop-ups open where the window was until the next move
    static_cast<void>(state_->controller->NotifyParentWindowPositionChanged());
}

WebView2Host::~WebView2Host() {
    // Removed first, so that no event reaches the state while it goes.
    if (state_->web_resource_requested) {
        // dropped: closing follows, which ends the events as well
        static_cast<void>(state_->webview->remove_WebResourceRequested(*state_->web_resource_requested));
    }
    if (state_->web_message_received) {
        // dropped: closing follows, which ends the events as well
        static_cast<void>(state_->webview->remove_WebMessageReceived(*state_->web_message_received));
    }
    if (state_->navigation_completed) {
        // dropped: closing follows, which ends the events as well
        static_cast<void>(state_->webview->remove_NavigationCompleted(*state_->navigation_completed));
    }
    if (state_->navigation_starting) {
        // dropped: closing follows, which ends the events as well
        static_cast<void>(state_->webview->remove_NavigationStarting(*state_->navigation_starting));
    }
    if (state_->new_window_requested) {
        // dropped: closing follows, which ends the events as well
        static_cast<void>(state_->webview->remove_NewWindowRequested(*state_->new_window_requested));
    }
    if (state_->process_failed) {
        // dropped: closing follows, which ends the events as well
        static_cast<void>(state_->webview->remove_ProcessFailed(*state_->process_failed));
    }
    if (state_->controller) {
        // dropped: the references are released all the same
        static_cast<void>(state_->controller->Close());
    }
}

}  // namespace qv::win32
