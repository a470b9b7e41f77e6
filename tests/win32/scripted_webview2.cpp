// A scripted WebView2 runtime for the tests, since Wine has no WebView2
// Runtime: placed beside the real program it is a WebView2Loader.dll, and
// placed where an installed runtime keeps its EmbeddedBrowserWebView.dll it
// is that runtime; the log names the entry point the host called. It shows
// no page. It writes each call of the host that matters to a log, one line
// each, and raises the events a command file asks for, so that a scenario
// sees what the host does and what it answers. As the real runtime's browser
// process does, it holds a file open in the user data folder while the
// host's process runs.
//
// The environment names the files (Windows paths):
//   QV_SCRIPTED_WEBVIEW2_LOG       the log, appended to;
//   QV_SCRIPTED_WEBVIEW2_COMMANDS  the commands, one a line, read as they come
//                                  (KIND and STATUS are the SDK's numbers):
//     navigate URI                a navigation of the page that succeeds
//     frame-navigate URI          a navigation of an iframe in the page
//     fail URI STATUS             a navigation that fails with that web error status
//     download URI                a navigation whose answer is a file
//     message SOURCE JSON         a web message posted by the document at SOURCE
//     new-window URI              window.open(URI)
//     process-failed KIND         one of the runtime's processes ends
//     request URI                 a web resource request
//     script-dialog KIND          alert(), confirm(), prompt() or a beforeunload handler
//     permission KIND ORIGIN      a permission request of the page at ORIGIN
//     client-certificate HOST     HOST asks for a client certificate
//     basic-authentication URI    HTTP authentication for URI
//     external-scheme URI         a frame's link to URI, another program's scheme
//     screen-capture              getDisplayMedia() in the page or one of its frames
//     settings                    each switch of the settings the host set, as it stands
//   each command's outcome is logged between "command N" and "done N", N
//   counting from 1;
//   QV_SCRIPTED_WEBVIEW2_MISSING   "at-call" or "at-completion": the loader
//                                  reports no runtime found, at once or once it
//                                  has looked;
//   QV_SCRIPTED_WEBVIEW2_HOST_NAVIGATION_FAILS  a web error status: the
//                                  host's own navigations fail with it;
//   QV_SCRIPTED_WEBVIEW2_OLDEST_RUNTIME  set: the runtime is the oldest the
//                                  program takes (1.0.1185), without the view's
//                                  interfaces after ICoreWebView2_10 or the later
//                                  permission arguments.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/win32/webview2_com.hpp"

namespace {

using namespace qv::win32::webview2;

std::string narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring wide(std::string_view text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

void record(const std::string& line) {
    static std::FILE* log = [] {
        const std::string path = environment("QV_SCRIPTED_WEBVIEW2_LOG");
        return path.empty() ? nullptr : std::fopen(path.c_str(), "ab");
    }();
    if (log == nullptr) return;
    std::fputs((line + "\n").c_str(), log);
    std::fflush(log);
}

HRESULT copy_out(std::wstring_view text, LPWSTR* out) {
    if (out == nullptr) return E_POINTER;
    *out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (*out == nullptr) return E_OUTOFMEMORY;
    text.copy(*out, text.size());
    (*out)[text.size()] = L'\0';
    return S_OK;
}

// Work for the host's thread, run from its message loop as the runtime's
// own completions and events are.
class Tasks {
public:
    static Tasks& of_this_thread() {
        static Tasks tasks;
        return tasks;
    }
    void post(std::function<void()> task) {
        queue_.push_back(std::move(task));
        PostMessageW(window_, WM_APP, 0, 0);
    }
    [[nodiscard]] HWND window() const { return window_; }

private:
    Tasks() {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"QvScriptedWebView2";
        RegisterClassW(&window_class);
        window_ = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  window_class.hInstance, nullptr);
    }
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    HWND window_ = nullptr;
    std::deque<std::function<void()>> queue_;
};

// One COM object answering for Interface and the interfaces it extends.
// Interfaces have no virtual destructor; this class adds one after their
// slots, where no caller of the interface looks.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <class Interface, class... Bases>
class Scripted : public Interface {
public:
    virtual ~Scripted() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID requested, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (requested == __uuidof(IUnknown) || requested == Interface::iid || ((requested == Bases::iid) || ...)) {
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
        if (left == 0) delete this;
        return left;
    }

private:
    ULONG references_ = 1;
};

// One owned reference.
template <class Interface>
class Held {
public:
    Held() = default;
    explicit Held(Interface* pointer) : pointer_(pointer) {
        if (pointer_ != nullptr) pointer_->AddRef();
    }
    Held(const Held& other) : Held(other.pointer_) {}
    Held(Held&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    static Held adopt(Interface* pointer) {
        Held held;
        held.pointer_ = pointer;
        return held;
    }
    Held& operator=(Held other) {
        std::swap(pointer_, other.pointer_);
        return *this;
    }
    ~Held() {
        if (pointer_ != nullptr) pointer_->Release();
    }
    [[nodiscard]] Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

private:
    Interface* pointer_ = nullptr;
};

// A new object, whose first reference the holder takes over.
template <class Object, class... Arguments>
Held<Object> make(Arguments&&... arguments) {
    return Held<Object>::adopt(new Object(std::forward<Arguments>(arguments)...));
}

class Response final : public Scripted<ICoreWebView2WebResourceResponse> {
public:
    Response(IStream* content, int status, std::wstring headers)
        : content_(content), status_(status), headers_(std::move(headers)) {}
    [[nodiscard]] std::string describe() const {
        STATSTG stat{};
        const bool sized = content_ && SUCCEEDED(content_->Stat(&stat, STATFLAG_NONAME));
        return std::to_string(status_) + " " + narrow(headers_) + " " +
               (sized ? std::to_string(stat.cbSize.QuadPart) : std::string("?")) + " bytes";
    }

    HRESULT STDMETHODCALLTYPE get_Content(IStream**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Headers(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_StatusCode(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_StatusCode(int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR) override { return E_NOTIMPL; }

private:
    Held<IStream> content_;
    int status_;
    std::wstring headers_;
};

class Request final : public Scripted<ICoreWebView2WebResourceRequest> {
public:
    explicit Request(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return copy_out(uri_, uri); }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override { return copy_out(L"GET", method); }
    HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Content(IStream**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Headers(IUnknown**) override { return E_NOTIMPL; }

private:
    std::wstring uri_;
};

class ResourceRequestedArgs final : public Scripted<ICoreWebView2WebResourceRequestedEventArgs> {
public:
    explicit ResourceRequestedArgs(std::wstring uri) : request_(make<Request>(std::move(uri))) {}
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
        request_->AddRef();
        *request = request_.get();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
        // Only the environment makes responses, so each is one of ours.
        response_ = Held<Response>(static_cast<Response*>(response));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ResourceContext(WebResourceContext* context) override {
        *context = WebResourceContext::all;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown**) override { return E_NOTIMPL; }
    [[nodiscard]] std::string answer() const { return response_ ? "response " + response_->describe() : "no response"; }

private:
    Held<Request> request_;
    Held<Response> response_;
};

class WebMessageArgs final : public Scripted<ICoreWebView2WebMessageReceivedEventArgs> {
public:
    WebMessageArgs(std::wstring source, std::wstring json) : source_(std::move(source)), json_(std::move(json)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
        record("get_Source");
        return copy_out(source_, source);
    }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
        record("get_WebMessageAsJson");
        return copy_out(json_, json);
    }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
        record("TryGetWebMessageAsString");
        return copy_out(json_, text);
    }

private:
    std::wstring source_;
    std::wstring json_;
};

class NavigationStartingArgs final : public Scripted<ICoreWebView2NavigationStartingEventArgs> {
public:
    explicit NavigationStartingArgs(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return copy_out(uri_, uri); }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        cancelled_ = cancel != FALSE;
        record("put_Cancel " + std::to_string(cancelled_ ? 1 : 0));
        return S_OK;
    }
    [[nodiscard]] bool cancelled() const { return cancelled_; }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_RequestHeaders(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64*) override { return E_NOTIMPL; }

private:
    std::wstring uri_;
    bool cancelled_ = false;
};

class NavigationCompletedArgs final
    : public Scripted<ICoreWebView2NavigationCompletedEventArgs2, ICoreWebView2NavigationCompletedEventArgs> {
public:
    NavigationCompletedArgs(bool succeeded, WebErrorStatus error, int http_status)
        : succeeded_(succeeded), error_(error), http_status_(http_status) {}
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* succeeded) override {
        *succeeded = succeeded_ ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(WebErrorStatus* error) override {
        *error = error_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
        *id = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* status) override {
        *status = http_status_;
        return S_OK;
    }

private:
    bool succeeded_;
    WebErrorStatus error_;
    int http_status_;
};

class NewWindowArgs final : public Scripted<ICoreWebView2NewWindowRequestedEventArgs> {
public:
    explicit NewWindowArgs(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return copy_out(uri_, uri); }
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* new_window) override {
        given_window_ = new_window != nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        handled_ = handled != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_WindowFeatures(IUnknown**) override { return E_NOTIMPL; }
    [[nodiscard]] std::string answer() const {
        return "handled=" + std::to_string(handled_ ? 1 : 0) + " new_window=" + std::to_string(given_window_ ? 1 : 0);
    }

private:
    std::wstring uri_;
    bool handled_ = false;
    bool given_window_ = false;
};

class ProcessFailedArgs final : public Scripted<ICoreWebView2ProcessFailedEventArgs> {
public:
    explicit ProcessFailedArgs(ProcessFailedKind kind) : kind_(kind) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind* kind) override {
        *kind = kind_;
        return S_OK;
    }

private:
    ProcessFailedKind kind_;
};

std::string flag(bool on) { return on ? "1" : "0"; }

class ScriptDialogArgs final : public Scripted<ICoreWebView2ScriptDialogOpeningEventArgs> {
public:
    explicit ScriptDialogArgs(ScriptDialogKind kind) : kind_(kind) {}
    HRESULT STDMETHODCALLTYPE get_Kind(ScriptDialogKind* kind) override {
        *kind = kind_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Accept() override {
        accepted_ = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_ResultText(LPCWSTR text) override {
        result_text_ = text != nullptr ? narrow(text) : "";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Message(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_DefaultText(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ResultText(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown**) override { return E_NOTIMPL; }
    [[nodiscard]] std::string answer() const {
        return "accepted=" + flag(accepted_) + " result_text=" + result_text_.value_or("none");
    }

private:
    ScriptDialogKind kind_;
    bool accepted_ = false;
    std::optional<std::string> result_text_;
};

class PermissionArgs final
    : public Scripted<ICoreWebView2PermissionRequestedEventArgs3, ICoreWebView2PermissionRequestedEventArgs2,
                      ICoreWebView2PermissionRequestedEventArgs> {
public:
    PermissionArgs(PermissionKind kind, std::wstring uri, bool with_later_interfaces)
        : kind_(kind), uri_(std::move(uri)), with_later_interfaces_(with_later_interfaces) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID requested, void** object) override {
        if (!with_later_interfaces_ && (requested == ICoreWebView2PermissionRequestedEventArgs2::iid ||
                                        requested == ICoreWebView2PermissionRequestedEventArgs3::iid)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return Scripted::QueryInterface(requested, object);
    }
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return copy_out(uri_, uri); }
    HRESULT STDMETHODCALLTYPE get_PermissionKind(PermissionKind* kind) override {
        *kind = kind_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* initiated) override {
        *initiated = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_State(PermissionState* state) override {
        *state = state_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_State(PermissionState state) override {
        state_ = state;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        handled_ = handled != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_SavesInProfile(BOOL saves) override {
        saves_in_profile_ = saves != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_SavesInProfile(BOOL*) override { return E_NOTIMPL; }
    [[nodiscard]] std::string answer() const {
        return "state=" + std::to_string(static_cast<int>(state_)) + " saves_in_profile=" + flag(saves_in_profile_) +
               " handled=" + flag(handled_);
    }

private:
    PermissionKind kind_;
    std::wstring uri_;
    bool with_later_interfaces_;
    PermissionState state_ = PermissionState::default_state;
    bool saves_in_profile_ = true;  // the runtime's default
    bool handled_ = false;
};

class DownloadArgs final : public Scripted<ICoreWebView2DownloadStartingEventArgs> {
public:
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        cancelled_ = cancel != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        handled_ = handled != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR) override {
        path_given_ = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_DownloadOperation(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown**) override { return E_NOTIMPL; }
    [[nodiscard]] std::string answer() const {
        return "cancel=" + flag(cancelled_) + " handled=" + flag(handled_) + " path=" + flag(path_given_);
    }

private:
    bool cancelled_ = false;
    bool handled_ = false;
    bool path_given_ = false;
};

class ClientCertificateArgs final : public Scripted<ICoreWebView2ClientCertificateRequestedEventArgs> {
public:
    explicit ClientCertificateArgs(std::wstring host) : host_(std::move(host)) {}
    HRESULT STDMETHODCALLTYPE get_Host(LPWSTR* host) override { return copy_out(host_, host); }
    HRESULT STDMETHODCALLTYPE put_SelectedCertificate(IUnknown* certificate) override {
        certificate_given_ = certificate != nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        cancelled_ = cancel != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        handled_ = handled != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Port(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsProxy(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AllowedCertificateAuthorities(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_MutuallyTrustedCertificates(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_SelectedCertificate(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown**) override { return E_NOTIMPL; }
    [[nodiscard]] std::string answer() const {
        return "cancel=" + flag(cancelled_) + " handled=" + flag(handled_) + " certificate=" + flag(certificate_given_);
    }

private:
    std::wstring host_;
    bool certificate_given_ = false;
    bool cancelled_ = false;
    bool handled_ = false;
};

class BasicAuthenticationArgs final : public Scripted<ICoreWebView2BasicAuthenticationRequestedEventArgs> {
public:
    explicit BasicAuthenticationArgs(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return copy_out(uri_, uri); }
    HRESULT STDMETHODCALLTYPE get_Challenge(LPWSTR* challenge) override {
        return copy_out(L"Basic realm=\"hud\"", challenge);
    }
    HRESULT STDMETHODCALLTYPE get_Response(IUnknown** response) override {
        // Credentials go through the response the host asks for.
        credentials_asked_ = true;
        *response = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        cancelled_ = cancel != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown**) override { return E_NOTIMPL; }
    [[nodiscard]] std::string answer() const {
        return "cancel=" + flag(cancelled_) + " credentials=" + flag(credentials_asked_);
    }

private:
    std::wstring uri_;
    bool cancelled_ = false;
    bool credentials_asked_ = false;
};

class ExternalSchemeArgs final : public Scripted<ICoreWebView2LaunchingExternalUriSchemeEventArgs> {
public:
    explicit ExternalSchemeArgs(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return copy_out(uri_, uri); }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        cancelled_ = cancel != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_InitiatingOrigin(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown**) override { return E_NOTIMPL; }
    [[nodiscard]] std::string answer() const { return "cancel=" + flag(cancelled_); }

private:
    std::wstring uri_;
    bool cancelled_ = false;
};

class ServerCertificateErrorArgs final : public Scripted<ICoreWebView2ServerCertificateErrorDetectedEventArgs> {
public:
    explicit ServerCertificateErrorArgs(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_ErrorStatus(WebErrorStatus* status) override {
        *status = WebErrorStatus::certificate_is_invalid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_RequestUri(LPWSTR* uri) override { return copy_out(uri_, uri); }
    HRESULT STDMETHODCALLTYPE get_ServerCertificate(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Action(ServerCertificateErrorAction* action) override {
        *action = action_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Action(ServerCertificateErrorAction action) override {
        action_ = action;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown**) override { return E_NOTIMPL; }
    [[nodiscard]] std::string answer() const {
        switch (action_) {
            case ServerCertificateErrorAction::always_allow:
                return "always allow";
            case ServerCertificateErrorAction::cancel:
                return "cancel";
            case ServerCertificateErrorAction::default_action:
                break;
        }
        return "the runtime's warning page";
    }

private:
    std::wstring uri_;
    ServerCertificateErrorAction action_ = ServerCertificateErrorAction::default_action;
};

class ScreenCaptureArgs final : public Scripted<ICoreWebView2ScreenCaptureStartingEventArgs> {
public:
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
        *cancel = cancelled_ ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        cancelled_ = cancel != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_OriginalSourceFrameInfo(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown**) override { return E_NOTIMPL; }
    [[nodiscard]] std::string answer() const { return "cancel=" + flag(cancelled_); }

private:
    bool cancelled_ = false;
};

class Settings final : public Scripted<ICoreWebView2Settings6, ICoreWebView2Settings5, ICoreWebView2Settings4,
                                       ICoreWebView2Settings3, ICoreWebView2Settings2, ICoreWebView2Settings> {
public:
    [[nodiscard]] bool web_messages() const { return switched_on("IsWebMessageEnabled").value_or(true); }
    // What the host last set a switch to; nothing for one it left as the runtime has it.
    [[nodiscard]] std::optional<bool> switched_on(const std::string& name) const {
        const auto found = switches_.find(name);
        return found != switches_.end() ? std::optional<bool>(found->second) : std::nullopt;
    }
    // Each switch the host set, by name, with the value it stands at.
    void read_back() const {
        for (const auto& [name, on] : switches_) record("setting " + name + " " + flag(on));
    }

#define QV_RECORDED_SWITCH(name)                             \
    HRESULT STDMETHODCALLTYPE put_##name(BOOL on) override { \
        switched(#name, on != FALSE);                        \
        return S_OK;                                         \
    }
    QV_RECORDED_SWITCH(IsScriptEnabled)
    QV_RECORDED_SWITCH(IsWebMessageEnabled)
    QV_RECORDED_SWITCH(AreDefaultScriptDialogsEnabled)
    QV_RECORDED_SWITCH(IsStatusBarEnabled)
    QV_RECORDED_SWITCH(AreDevToolsEnabled)
    QV_RECORDED_SWITCH(AreDefaultContextMenusEnabled)
    QV_RECORDED_SWITCH(AreHostObjectsAllowed)
    QV_RECORDED_SWITCH(IsZoomControlEnabled)
    QV_RECORDED_SWITCH(IsBuiltInErrorPageEnabled)
    QV_RECORDED_SWITCH(AreBrowserAcceleratorKeysEnabled)
    QV_RECORDED_SWITCH(IsPasswordAutosaveEnabled)
    QV_RECORDED_SWITCH(IsGeneralAutofillEnabled)
    QV_RECORDED_SWITCH(IsPinchZoomEnabled)
    QV_RECORDED_SWITCH(IsSwipeNavigationEnabled)
#undef QV_RECORDED_SWITCH
    HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR user_agent) override {
        record("put_UserAgent " + narrow(user_agent));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsPasswordAutosaveEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsGeneralAutofillEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsPinchZoomEnabled(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsSwipeNavigationEnabled(BOOL*) override { return E_NOTIMPL; }

private:
    void switched(const std::string& name, bool on) {
        switches_[name] = on;
        record("put_" + name + " " + flag(on));
    }

    std::map<std::string, bool> switches_;
};

// The one handler of each event the host listens to.
template <class Handler>
class Listener {
public:
    HRESULT add(Handler* handler, EventRegistrationToken* token, std::int64_t number) {
        if (handler == nullptr || token == nullptr) return E_POINTER;
        handler_ = Held<Handler>(handler);
        token->value = number;
        return S_OK;
    }
    HRESULT remove() {
        handler_ = Held<Handler>();
        return S_OK;
    }
    template <class Arguments>
    void raise(ICoreWebView2* sender, Arguments* args) const {
        if (handler_) handler_->Invoke(sender, args);
    }
    explicit operator bool() const { return static_cast<bool>(handler_); }

private:
    Held<Handler> handler_;
};

// The runtime the program needs at the least (1.0.1185): none of the view's
// interfaces after ICoreWebView2_10, nor the later permission arguments.
bool oldest_runtime() { return !environment("QV_SCRIPTED_WEBVIEW2_OLDEST_RUNTIME").empty(); }

bool newer_than_the_oldest_runtime(REFIID requested) {
    const std::array newer = {ICoreWebView2_11::iid, ICoreWebView2_12::iid, ICoreWebView2_13::iid,
                              ICoreWebView2_14::iid, ICoreWebView2_15::iid, ICoreWebView2_16::iid,
                              ICoreWebView2_17::iid, ICoreWebView2_18::iid, ICoreWebView2_19::iid,
                              ICoreWebView2_20::iid, ICoreWebView2_21::iid, ICoreWebView2_22::iid,
                              ICoreWebView2_23::iid, ICoreWebView2_24::iid, ICoreWebView2_25::iid,
                              ICoreWebView2_26::iid, ICoreWebView2_27::iid};
    return std::find(newer.begin(), newer.end(), requested) != newer.end();
}

// The web error status at which the host's own navigations fail, when
// QV_SCRIPTED_WEBVIEW2_HOST_NAVIGATION_FAILS gives one.
std::optional<WebErrorStatus> host_navigation_error() {
    const std::string status = environment("QV_SCRIPTED_WEBVIEW2_HOST_NAVIGATION_FAILS");
    if (status.empty()) return std::nullopt;
    return static_cast<WebErrorStatus>(std::atoi(status.c_str()));
}

class WebView final
    : public Scripted<ICoreWebView2_27, ICoreWebView2_26, ICoreWebView2_25, ICoreWebView2_24, ICoreWebView2_23,
                      ICoreWebView2_22, ICoreWebView2_21, ICoreWebView2_20, ICoreWebView2_19, ICoreWebView2_18,
                      ICoreWebView2_17, ICoreWebView2_16, ICoreWebView2_15, ICoreWebView2_14, ICoreWebView2_13,
                      ICoreWebView2_12, ICoreWebView2_11, ICoreWebView2_10, ICoreWebView2_9, ICoreWebView2_8,
                      ICoreWebView2_7, ICoreWebView2_6, ICoreWebView2_5, ICoreWebView2_4, ICoreWebView2_3,
                      ICoreWebView2_2, ICoreWebView2> {
public:
    WebView() : settings_(make<Settings>()) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID requested, void** object) override {
        if (oldest_runtime() && newer_than_the_oldest_runtime(requested)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return Scripted::QueryInterface(requested, object);
    }

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
        settings_->AddRef();
        *settings = settings_.get();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override { return copy_out(source_, uri); }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        record("Navigate " + narrow(uri));
        const Held<WebView> self(this);
        Tasks::of_this_thread().post([self, uri = std::wstring(uri)] { self->navigate(uri, host_navigation_error()); });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                     EventRegistrationToken* token) override {
        return navigation_starting_.add(handler, token, 1);
    }
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken) override {
        return navigation_starting_.remove();
    }
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                      EventRegistrationToken* token) override {
        return navigation_completed_.add(handler, token, 2);
    }
    HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken) override {
        return navigation_completed_.remove();
    }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                EventRegistrationToken* token) override {
        return process_failed_.add(handler, token, 3);
    }
    HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken) override { return process_failed_.remove(); }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
        record("PostWebMessageAsJson " + narrow(json));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
        return web_message_received_.add(handler, token, 4);
    }
    HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken) override {
        return web_message_received_.remove();
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
        return new_window_requested_.add(handler, token, 5);
    }
    HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken) override {
        return new_window_requested_.remove();
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                       EventRegistrationToken* token) override {
        return web_resource_requested_.add(handler, token, 6);
    }
    HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken) override {
        return web_resource_requested_.remove();
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, WebResourceContext) override {
        record("AddWebResourceRequestedFilter " + narrow(uri));
        filter_ = uri;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_ContentLoading(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_SourceChanged(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_HistoryChanged(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                          EventRegistrationToken* token) override {
        return frame_navigation_starting_.add(handler, token, 13);
    }
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken) override {
        return frame_navigation_starting_.remove();
    }
    HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler* handler,
                                                      EventRegistrationToken* token) override {
        return script_dialog_opening_.add(handler, token, 7);
    }
    HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken) override {
        return script_dialog_opening_.remove();
    }
    HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                                                      EventRegistrationToken* token) override {
        return permission_requested_.add(handler, token, 8);
    }
    HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken) override {
        return permission_requested_.remove();
    }
    HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                                   EventRegistrationToken* token) override {
        return download_starting_.add(handler, token, 9);
    }
    HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken) override {
        return download_starting_.remove();
    }
    HRESULT STDMETHODCALLTYPE add_ClientCertificateRequested(
        ICoreWebView2ClientCertificateRequestedEventHandler* handler, EventRegistrationToken* token) override {
        return client_certificate_requested_.add(handler, token, 10);
    }
    HRESULT STDMETHODCALLTYPE remove_ClientCertificateRequested(EventRegistrationToken) override {
        return client_certificate_requested_.remove();
    }
    HRESULT STDMETHODCALLTYPE add_BasicAuthenticationRequested(
        ICoreWebView2BasicAuthenticationRequestedEventHandler* handler, EventRegistrationToken* token) override {
        return basic_authentication_requested_.add(handler, token, 11);
    }
    HRESULT STDMETHODCALLTYPE remove_BasicAuthenticationRequested(EventRegistrationToken) override {
        return basic_authentication_requested_.remove();
    }
    HRESULT STDMETHODCALLTYPE add_LaunchingExternalUriScheme(
        ICoreWebView2LaunchingExternalUriSchemeEventHandler* handler, EventRegistrationToken* token) override {
        return launching_external_uri_scheme_.add(handler, token, 12);
    }
    HRESULT STDMETHODCALLTYPE remove_LaunchingExternalUriScheme(EventRegistrationToken) override {
        return launching_external_uri_scheme_.remove();
    }
    // On one line: the scenario runs it as it was added.
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR script, IUnknown*) override {
        std::string text = narrow(script);
        std::ranges::replace(text, '\n', ' ');
        record("AddScriptToExecuteOnDocumentCreated " + text);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CapturePreview(std::int32_t, IStream*, IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reload() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) override {
        *value = browser_process_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GoBack() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GoForward() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR, WebResourceContext) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken) override { return E_NOTIMPL; }

    // The later interfaces' methods that the host never calls.
    HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CookieManager(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TrySuspend(IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Resume() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(LPCWSTR, LPCWSTR, std::int32_t) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_FrameCreated(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenTaskManagerWindow() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PrintToPdf(LPCWSTR, IUnknown*, IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_IsMutedChanged(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_IsMutedChanged(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsMuted(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsMuted(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_IsDocumentPlayingAudioChanged(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_IsDocumentPlayingAudioChanged(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_IsDocumentPlayingAudio(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_IsDefaultDownloadDialogOpenChanged(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_IsDefaultDownloadDialogOpenChanged(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_IsDefaultDownloadDialogOpen(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenDefaultDownloadDialog() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CloseDefaultDownloadDialog() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogCornerAlignment(std::int32_t*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogCornerAlignment(std::int32_t) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogMargin(POINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogMargin(POINT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethodForSession(LPCWSTR, LPCWSTR, LPCWSTR, IUnknown*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE add_ContextMenuRequested(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_ContextMenuRequested(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_StatusBarTextChanged(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_StatusBarTextChanged(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_StatusBarText(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Profile(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_ServerCertificateErrorDetected(
        ICoreWebView2ServerCertificateErrorDetectedEventHandler* handler, EventRegistrationToken* token) override {
        return server_certificate_error_detected_.add(handler, token, 14);
    }
    HRESULT STDMETHODCALLTYPE remove_ServerCertificateErrorDetected(EventRegistrationToken) override {
        return server_certificate_error_detected_.remove();
    }
    HRESULT STDMETHODCALLTYPE ClearServerCertificateErrorActions(IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_FaviconChanged(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_FaviconChanged(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_FaviconUri(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFavicon(std::int32_t, IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Print(IUnknown*, IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShowPrintUI(std::int32_t) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PrintToPdfStream(IUnknown*, IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PostSharedBufferToScript(IUnknown*, std::int32_t, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_MemoryUsageTargetLevel(std::int32_t*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_MemoryUsageTargetLevel(std::int32_t) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_FrameId(UINT32*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ExecuteScriptWithResult(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR, WebResourceContext,
                                                                                  std::int32_t) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR, WebResourceContext,
                                                                                     std::int32_t) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJsonWithAdditionalObjects(LPCWSTR, IUnknown*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE add_NotificationReceived(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_NotificationReceived(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_SaveAsUIShowing(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_SaveAsUIShowing(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShowSaveAsUI(IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_SaveFileSecurityCheckStarting(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_SaveFileSecurityCheckStarting(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE add_ScreenCaptureStarting(ICoreWebView2ScreenCaptureStartingEventHandler* handler,
                                                        EventRegistrationToken* token) override {
        return screen_capture_starting_.add(handler, token, 15);
    }
    HRESULT STDMETHODCALLTYPE remove_ScreenCaptureStarting(EventRegistrationToken) override {
        return screen_capture_starting_.remove();
    }

    // A navigation as the runtime runs one: it starts, local content is
    // requested from the host, and it ends, in success or with `error`; one
    // that the host cancels as it starts ends at once, and the page stays.
    void navigate(const std::wstring& uri, std::optional<WebErrorStatus> error) {
        if (!start_navigation(uri)) return;
        if (!error && filtered(uri)) request(uri);
        source_ = uri;
        complete_navigation(!error, error.value_or(WebErrorStatus::unknown), error ? 0 : 200);
        record(std::string(error ? "navigation failed " : "navigation succeeded ") + narrow(uri));
    }
    // A navigation of an iframe: only FrameNavigationStarting hears of it,
    // and it ends with FrameNavigationCompleted, which the host does not
    // listen to. One the host cancels leaves the frame as it is.
    void navigate_frame(const std::wstring& uri) {
        if (!frame_navigation_starting_) record("FrameNavigationStarting unheard");
        const auto starting = make<NavigationStartingArgs>(uri);
        frame_navigation_starting_.raise(this, starting.get());
        if (starting->cancelled()) {
            record("frame navigation cancelled " + narrow(uri));
            return;
        }
        if (filtered(uri)) request(uri);
        record("frame navigation succeeded " + narrow(uri));
    }
    // A navigation of the page whose answer is a file: the download starts,
    // and the navigation ends as failed, with a status the host otherwise
    // counts as a page that could not be loaded. The page stays.
    void download(const std::wstring& uri) {
        if (!start_navigation(uri)) return;
        const auto args = make<DownloadArgs>();
        download_starting_.raise(this, args.get());
        record(download_starting_ ? "DownloadStarting " + args->answer() : std::string("DownloadStarting unheard"));
        complete_navigation(false, WebErrorStatus::connection_aborted, 200);
        record("navigation failed " + narrow(uri));
    }
    void request(const std::wstring& uri) {
        const auto args = make<ResourceRequestedArgs>(uri);
        web_resource_requested_.raise(this, args.get());
        record(args->answer());
    }
    // A page that posts a message while they are off reaches nothing: the
    // page has no window.chrome.webview.
    void message(const std::wstring& source, const std::wstring& json) {
        if (!settings_->web_messages()) {
            record("not delivered: web messages are off");
            return;
        }
        const auto args = make<WebMessageArgs>(source, json);
        web_message_received_.raise(this, args.get());
    }
    void new_window(const std::wstring& uri) {
        const auto args = make<NewWindowArgs>(uri);
        new_window_requested_.raise(this, args.get());
        record("NewWindowRequested " + args->answer());
    }
    void process_failed(ProcessFailedKind kind) {
        const auto args = make<ProcessFailedArgs>(kind);
        process_failed_.raise(this, args.get());
    }
    // With its own dialogs on, the runtime shows the dialog and asks the host nothing.
    void script_dialog(ScriptDialogKind kind) {
        if (settings_->switched_on("AreDefaultScriptDialogsEnabled").value_or(true)) {
            record("ScriptDialogOpening shown by the runtime");
            return;
        }
        const auto args = make<ScriptDialogArgs>(kind);
        script_dialog_opening_.raise(this, args.get());
        record("ScriptDialogOpening " + args->answer());
    }
    void permission(PermissionKind kind, const std::wstring& origin) {
        const auto args = make<PermissionArgs>(kind, origin, !oldest_runtime());
        permission_requested_.raise(this, args.get());
        record("PermissionRequested " + args->answer());
    }
    void client_certificate(const std::wstring& host) {
        const auto args = make<ClientCertificateArgs>(host);
        client_certificate_requested_.raise(this, args.get());
        record("ClientCertificateRequested " + args->answer());
    }
    void basic_authentication(const std::wstring& uri) {
        const auto args = make<BasicAuthenticationArgs>(uri);
        basic_authentication_requested_.raise(this, args.get());
        record("BasicAuthenticationRequested " + args->answer());
    }
    // A certificate the runtime cannot trust, for the page, a frame or a resource.
    void server_certificate_error(const std::wstring& uri) {
        const auto args = make<ServerCertificateErrorArgs>(uri);
        server_certificate_error_detected_.raise(this, args.get());
        record("ServerCertificateErrorDetected " + args->answer());
    }
    // A frame's link to another program's scheme, which the view's own
    // navigations never see.
    void external_scheme(const std::wstring& uri) {
        const auto args = make<ExternalSchemeArgs>(uri);
        launching_external_uri_scheme_.raise(this, args.get());
        record(launching_external_uri_scheme_ ? "LaunchingExternalUriScheme " + args->answer()
                                              : std::string("LaunchingExternalUriScheme unheard"));
    }
    // Raised on the view for the page's own request and for its frames'.
    void screen_capture() {
        const auto args = make<ScreenCaptureArgs>();
        screen_capture_starting_.raise(this, args.get());
        record(screen_capture_starting_ ? "ScreenCaptureStarting " + args->answer()
                                        : std::string("ScreenCaptureStarting unheard"));
    }
    void read_back_settings() const { settings_->read_back(); }
    // The runtime runs in the host's process; a scenario can have it claim
    // another process as its browser process, whose windows are then its
    // own, or (0) the host's again.
    void claim_browser_process(DWORD process) { browser_process_ = process != 0 ? process : GetCurrentProcessId(); }

private:
    // Whether the navigation goes on once the host has seen it start.
    bool start_navigation(const std::wstring& uri) {
        const auto starting = make<NavigationStartingArgs>(uri);
        navigation_starting_.raise(this, starting.get());
        if (!starting->cancelled()) return true;
        complete_navigation(false, WebErrorStatus::operation_canceled, 0);
        record("navigation cancelled " + narrow(uri));
        return false;
    }
    void complete_navigation(bool succeeded, WebErrorStatus error, int http_status) {
        const auto completed = make<NavigationCompletedArgs>(succeeded, error, http_status);
        navigation_completed_.raise(this, completed.get());
    }
    [[nodiscard]] bool filtered(const std::wstring& uri) const {
        return !filter_.empty() && filter_.back() == L'*' && uri.starts_with(filter_.substr(0, filter_.size() - 1));
    }

    Held<Settings> settings_;
    std::wstring source_ = L"about:blank";
    DWORD browser_process_ = GetCurrentProcessId();
    std::wstring filter_;
    Listener<ICoreWebView2NavigationStartingEventHandler> navigation_starting_;
    Listener<ICoreWebView2NavigationStartingEventHandler> frame_navigation_starting_;
    Listener<ICoreWebView2NavigationCompletedEventHandler> navigation_completed_;
    Listener<ICoreWebView2ProcessFailedEventHandler> process_failed_;
    Listener<ICoreWebView2WebMessageReceivedEventHandler> web_message_received_;
    Listener<ICoreWebView2NewWindowRequestedEventHandler> new_window_requested_;
    Listener<ICoreWebView2WebResourceRequestedEventHandler> web_resource_requested_;
    Listener<ICoreWebView2ScriptDialogOpeningEventHandler> script_dialog_opening_;
    Listener<ICoreWebView2PermissionRequestedEventHandler> permission_requested_;
    Listener<ICoreWebView2DownloadStartingEventHandler> download_starting_;
    Listener<ICoreWebView2ClientCertificateRequestedEventHandler> client_certificate_requested_;
    Listener<ICoreWebView2BasicAuthenticationRequestedEventHandler> basic_authentication_requested_;
    Listener<ICoreWebView2LaunchingExternalUriSchemeEventHandler> launching_external_uri_scheme_;
    Listener<ICoreWebView2ServerCertificateErrorDetectedEventHandler> server_certificate_error_detected_;
    Listener<ICoreWebView2ScreenCaptureStartingEventHandler> screen_capture_starting_;
};

class Controller final : public Scripted<ICoreWebView2Controller4, ICoreWebView2Controller3, ICoreWebView2Controller2,
                                         ICoreWebView2Controller> {
public:
    Controller(HWND parent, Held<WebView> webview) : parent_(parent), webview_(std::move(webview)) {}

    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override {
        *visible = visible_ ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
        visible_ = visible != FALSE;
        record("put_IsVisible " + std::to_string(visible_ ? 1 : 0));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
        record("put_Bounds " + std::to_string(bounds.left) + " " + std::to_string(bounds.top) + " " +
               std::to_string(bounds.right) + " " + std::to_string(bounds.bottom));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason reason) override {
        record("MoveFocus " + std::to_string(static_cast<int>(reason)));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override {
        *parent = parent_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
        record("NotifyParentWindowPositionChanged");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        record("Close");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) override {
        webview_->AddRef();
        *webview = webview_.get();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Color color) override {
        record("put_DefaultBackgroundColor " + std::to_string(color.a) + " " + std::to_string(color.r) + " " +
               std::to_string(color.g) + " " + std::to_string(color.b));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) override {
        record("put_AllowExternalDrop " + std::to_string(allow != FALSE ? 1 : 0));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ZoomFactor(double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT, double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_GotFocus(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_LostFocus(IUnknown*, EventRegistrationToken*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(Color*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_RasterizationScale(double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_RasterizationScale(double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_RasterizationScaleChanged(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_RasterizationScaleChanged(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_BoundsMode(std::int32_t*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_BoundsMode(std::int32_t) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL*) override { return E_NOTIMPL; }

private:
    HWND parent_;
    Held<WebView> webview_;
    bool visible_ = true;
};

// The commands of the scenario, read as its file grows.
class Script {
public:
    static Script& instance() {
        static Script script;
        return script;
    }
    void attach(Held<WebView> webview) {
        webview_ = std::move(webview);
        if (!environment("QV_SCRIPTED_WEBVIEW2_COMMANDS").empty()) {
            SetTimer(Tasks::of_this_thread().window(), 1, 50, nullptr);
        }
    }
    void read_commands() {
        std::FILE* file = std::fopen(environment("QV_SCRIPTED_WEBVIEW2_COMMANDS").c_str(), "rb");
        if (file == nullptr) return;
        std::string text;
        std::fseek(file, static_cast<long>(offset_), SEEK_SET);
        std::array<char, 4096> buffer{};
        for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) {
            text.append(buffer.data(), got);
        }
        std::fclose(file);
        for (std::size_t end; (end = text.find('\n')) != std::string::npos; text.erase(0, end + 1)) {
            offset_ += end + 1;
            // What the command brought about lies between the two lines: it
            // runs at once, with no other message of the thread in between.
            record("command " + std::to_string(++commands_));
            run(text.substr(0, end));
            record("done " + std::to_string(commands_));
        }
    }

private:
    void run(const std::string& line) {
        const std::size_t first = line.find(' ');
        const std::string verb = line.substr(0, first);
        const std::string rest = first == std::string::npos ? "" : line.substr(first + 1);
        const std::size_t second = rest.find(' ');
        const Words words{wide(rest.substr(0, second)), second == std::string::npos ? "" : rest.substr(second + 1)};
        if (!webview_) {
            record("no web view for: " + verb);
            return;
        }
        const auto command =
            std::find_if(commands.begin(), commands.end(), [&verb](const auto& known) { return known.first == verb; });
        if (command == commands.end()) {
            record("unknown command: " + verb);
            return;
        }
        command->second(*webview_.get(), words);
    }

    // A command's first word after the verb, and the rest of its line.
    struct Words {
        std::wstring first;
        std::string rest;
        [[nodiscard]] int first_number() const { return std::atoi(narrow(first).c_str()); }
    };
    using Command = void (*)(WebView&, const Words&);
    static constexpr std::array<std::pair<std::string_view, Command>, 17> commands{{
        {"navigate", [](WebView& view, const Words& words) { view.navigate(words.first, std::nullopt); }},
        {"frame-navigate", [](WebView& view, const Words& words) { view.navigate_frame(words.first); }},
        {"fail",
         [](WebView& view, const Words& words) {
             view.navigate(words.first, static_cast<WebErrorStatus>(std::atoi(words.rest.c_str())));
         }},
        {"download", [](WebView& view, const Words& words) { view.download(words.first); }},
        {"message", [](WebView& view, const Words& words) { view.message(words.first, wide(words.rest)); }},
        {"new-window", [](WebView& view, const Words& words) { view.new_window(words.first); }},
        {"process-failed",
         [](WebView& view, const Words& words) {
             view.process_failed(static_cast<ProcessFailedKind>(words.first_number()));
         }},
        {"request", [](WebView& view, const Words& words) { view.request(words.first); }},
        {"script-dialog",
         [](WebView& view, const Words& words) {
             view.script_dialog(static_cast<ScriptDialogKind>(words.first_number()));
         }},
        {"permission",
         [](WebView& view, const Words& words) {
             view.permission(static_cast<PermissionKind>(words.first_number()), wide(words.rest));
         }},
        {"client-certificate", [](WebView& view, const Words& words) { view.client_certificate(words.first); }},
        {"basic-authentication", [](WebView& view, const Words& words) { view.basic_authentication(words.first); }},
        {"external-scheme", [](WebView& view, const Words& words) { view.external_scheme(words.first); }},
        {"certificate-error", [](WebView& view, const Words& words) { view.server_certificate_error(words.first); }},
        {"screen-capture", [](WebView& view, const Words&) { view.screen_capture(); }},
        {"settings", [](WebView& view, const Words&) { view.read_back_settings(); }},
        {"browser-process",
         [](WebView& view, const Words& words) {
             view.claim_browser_process(static_cast<DWORD>(words.first_number()));
         }},
    }};

    Held<WebView> webview_;
    std::size_t offset_ = 0;
    unsigned commands_ = 0;
};

LRESULT CALLBACK Tasks::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_APP) {
        Tasks& tasks = of_this_thread();
        if (!tasks.queue_.empty()) {
            const std::function<void()> task = std::move(tasks.queue_.front());
            tasks.queue_.pop_front();
            task();
        }
        return 0;
    }
    if (message == WM_TIMER) {
        Script::instance().read_commands();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

class Environment final : public Scripted<ICoreWebView2Environment> {
public:
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        record("CreateCoreWebView2Controller");
        const Held<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> waiting(handler);
        Tasks::of_this_thread().post([parent, waiting] {
            auto webview = make<WebView>();
            Script::instance().attach(webview);
            const auto controller = make<Controller>(parent, webview);
            waiting->Invoke(S_OK, controller.get());
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR, LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** response) override {
        *response = new Response(content, status, headers != nullptr ? headers : L"");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override { return E_NOTIMPL; }
};

#pragma GCC diagnostic pop

// A variable of the process's environment as the host left it (the C
// runtime's copy is the one the process started with).
std::string process_variable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return "unset";
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return narrow(value);
}

// Held for the rest of the process: the folder cannot be removed while the
// host runs. The handle goes with the process.
void hold_user_data_folder(PCWSTR folder) {
    if (folder == nullptr || *folder == L'\0') return;
    CreateDirectoryW(folder, nullptr);
    CreateFileW((std::wstring(folder) + L"\\lockfile").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Where the host found this library: beside itself, in System32 or as the installed runtime's.
std::wstring own_path() {
    HMODULE self = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&own_path), &self) == 0) {
        return L"unknown";
    }
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

HRESULT start_environment(std::string_view entry_point, PCWSTR user_data_folder,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    const std::string missing = environment("QV_SCRIPTED_WEBVIEW2_MISSING");
    const std::wstring folder = user_data_folder != nullptr ? user_data_folder : L"";
    record(std::string(entry_point) + " " + narrow(folder));
    record("library " + narrow(own_path()));
    // What the runtime's browser process would read as it starts.
    record("environment WEBVIEW2_DEFAULT_BACKGROUND_COLOR=" + process_variable(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR"));
    constexpr HRESULT not_found = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (missing == "at-call") return not_found;
    const Held<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> waiting(handler);
    Tasks::of_this_thread().post([waiting, missing, folder] {
        if (missing == "at-completion") {
            waiting->Invoke(not_found, nullptr);
            return;
        }
        hold_user_data_folder(folder.c_str());
        const auto environment = make<Environment>();
        waiting->Invoke(S_OK, environment.get());
    });
    return S_OK;
}

}  // namespace

// The loader's export, and the installed runtime's, by their own names.
// NOLINTBEGIN(readability-identifier-naming)
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR, PCWSTR user_data_folder, IUnknown*,
                                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    return start_environment("CreateCoreWebView2EnvironmentWithOptions", user_data_folder, handler);
}

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(BOOL, int, PCWSTR user_data_folder, IUnknown*,
                                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    return start_environment("CreateWebViewEnvironmentWithOptionsInternal", user_data_folder, handler);
}
// NOLINTEND(readability-identifier-naming)
