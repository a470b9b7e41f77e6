#include "platform/win32/page_requests.hpp"

#include <string_view>

#include "platform/win32/com_objects.hpp"

namespace qv::win32 {

using webview2::ICoreWebView2BasicAuthenticationRequestedEventArgs;
using webview2::ICoreWebView2ClientCertificateRequestedEventArgs;
using webview2::ICoreWebView2DownloadStartingEventArgs;
using webview2::ICoreWebView2LaunchingExternalUriSchemeEventArgs;
using webview2::ICoreWebView2NewWindowRequestedEventArgs;
using webview2::ICoreWebView2PermissionRequestedEventArgs;
using webview2::ICoreWebView2PermissionRequestedEventArgs3;
using webview2::ICoreWebView2ScreenCaptureStartingEventArgs;
using webview2::ICoreWebView2ScriptDialogOpeningEventArgs;
using webview2::ICoreWebView2ServerCertificateErrorDetectedEventArgs;
using webview2::PermissionKind;
using webview2::PermissionState;
using webview2::ProcessFailedKind;
using webview2::ScriptDialogKind;
using webview2::ServerCertificateErrorAction;

namespace {

// Only `proceed` lets a request go on as the runtime would have it; every
// other answer keeps the runtime from showing, writing or starting anything.
bool goes_ahead(PageRequest request) { return answer_to(request) == PageAnswer::proceed; }

PageRequest dialog_request(ScriptDialogKind kind) {
    switch (kind) {
        case ScriptDialogKind::alert:
            return PageRequest::alert;
        case ScriptDialogKind::confirm:
            return PageRequest::confirm;
        case ScriptDialogKind::prompt:
            return PageRequest::prompt;
        case ScriptDialogKind::beforeunload:
            return PageRequest::leave_page;
    }
    return PageRequest::alert;  // a kind newer than the declarations returns at once, as an alert does
}

// The page's script gets the same answer whatever it does first: the
// replacements cannot be written over or deleted, and a field's click is
// cancelled before any listener of the page's hears it.
constexpr std::wstring_view print_refused =
    LR"(
  Object.defineProperty(window, 'print', {value: function print() {}, writable: false, configurable: false});)";
constexpr std::wstring_view file_pickers_refused =
    LR"(
  for (const name of ['showOpenFilePicker', 'showSaveFilePicker', 'showDirectoryPicker']) {
    if (name in window) {
      Object.defineProperty(window, name, {value: () => Promise.reject(aborted()), writable: false,
                                           configurable: false});
    }
  })";
// Reads `refused_fields`: the input types whose picker is refused.
constexpr std::wstring_view fields_refused =
    LR"(
  const chooses = (element) => element instanceof HTMLInputElement && refused_fields.includes(element.type);
  window.addEventListener('click', (event) => { if (chooses(event.target)) event.preventDefault(); }, true);
  const showPicker = HTMLInputElement.prototype.showPicker;
  if (showPicker) {
    Object.defineProperty(HTMLInputElement.prototype, 'showPicker', {
      value: function () {
        if (chooses(this)) throw aborted();
        return showPicker.call(this);
      },
      writable: false, configurable: false});
  })";

}  // namespace

std::wstring document_start_script() {
    std::wstring script =
        L"(() => {\n  const aborted = () => new DOMException('The user aborted a request.', 'AbortError');";
    if (!goes_ahead(PageRequest::print)) script += print_refused;
    std::wstring refused_fields;
    if (!goes_ahead(PageRequest::file_chooser)) {
        script += file_pickers_refused;
        refused_fields += L"'file', ";
    }
    if (!goes_ahead(PageRequest::colour_chooser)) refused_fields += L"'color', ";
    if (!refused_fields.empty()) {
        script += L"\n  const refused_fields = [" + refused_fields + L"];";
        script += fields_refused;
    }
    script += L"\n})();";
    return script;
}

// The runtime's own dialogs are off, so none is shown whatever the answer;
// returning without Accept is the dialog's cancel: alert returns, confirm
// answers false, prompt null, and a beforeunload handler keeps its page.
HRESULT answer_script_dialog(ICoreWebView2ScriptDialogOpeningEventArgs* args) {
    ScriptDialogKind kind{};
    if (const HRESULT result = args->get_Kind(&kind); FAILED(result)) return result;
    if (!goes_ahead(dialog_request(kind))) return S_OK;
    return args->Accept();
}

HRESULT answer_permission_request(ICoreWebView2PermissionRequestedEventArgs* args) {
    PermissionKind kind{};
    if (const HRESULT result = args->get_PermissionKind(&kind); FAILED(result)) return result;
    const PageRequest request =
        kind == PermissionKind::notifications ? PageRequest::notification : PageRequest::permission;
    // A state left at its default is the runtime's prompt to the player.
    if (goes_ahead(request)) return S_OK;
    // Saved in the profile, as the runtime does by default, a refusal would
    // answer the site's later requests too, in later runs as well. A runtime
    // before 1.0.1661 has no such choice.
    ComRef<ICoreWebView2PermissionRequestedEventArgs3> choice;
    if (SUCCEEDED(args->QueryInterface(ICoreWebView2PermissionRequestedEventArgs3::iid,
                                       reinterpret_cast<void**>(choice.put())))) {
        if (const HRESULT result = choice->put_SavesInProfile(FALSE); FAILED(result)) return result;
    }
    return args->put_State(PermissionState::deny);
}

// Cancelled, nothing is written; handled, the runtime shows no download
// flyout for it.
HRESULT answer_download(ICoreWebView2DownloadStartingEventArgs* args) {
    if (goes_ahead(PageRequest::download)) return S_OK;
    if (const HRESULT result = args->put_Cancel(TRUE); FAILED(result)) return result;
    return args->put_Handled(TRUE);
}

// Handled with no certificate selected: the server is answered without one,
// and the runtime shows no certificate picker.
HRESULT answer_client_certificate_request(ICoreWebView2ClientCertificateRequestedEventArgs* args) {
    if (goes_ahead(PageRequest::client_certificate)) return S_OK;
    return args->put_Handled(TRUE);
}

// Cancelled, no sign-in dialog is shown and no credentials are sent.
HRESULT answer_basic_authentication(ICoreWebView2BasicAuthenticationRequestedEventArgs* args) {
    if (goes_ahead(PageRequest::http_authentication)) return S_OK;
    return args->put_Cancel(TRUE);
}

// Cancelled, no other program starts and the runtime asks nothing.
HRESULT answer_external_scheme(ICoreWebView2LaunchingExternalUriSchemeEventArgs* args) {
    if (goes_ahead(PageRequest::external_program)) return S_OK;
    return args->put_Cancel(TRUE);
}

// Handled with no view given, a page's window.open or target=_blank opens
// nothing, neither in the overlay nor in a browser window of the runtime's.
HRESULT answer_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) {
    if (goes_ahead(PageRequest::new_window)) return S_OK;
    return args->put_Handled(TRUE);
}

// Cancelled, getDisplayMedia() is refused (NotAllowedError) and the
// runtime's screen picker never shows.
HRESULT answer_screen_capture(ICoreWebView2ScreenCaptureStartingEventArgs* args) {
    if (goes_ahead(PageRequest::permission)) return S_OK;
    return args->put_Cancel(TRUE);
}

EngineProcessEnd process_end_of(ProcessFailedKind kind) {
    switch (kind) {
        case ProcessFailedKind::browser_process_exited:
            return EngineProcessEnd::browser;
        case ProcessFailedKind::render_process_exited:
            return EngineProcessEnd::main_frame_renderer;
        case ProcessFailedKind::render_process_unresponsive:
            return EngineProcessEnd::renderer_unresponsive;
        case ProcessFailedKind::frame_render_process_exited:
            return EngineProcessEnd::sub_frame_renderer;
        case ProcessFailedKind::gpu_process_exited:
            return EngineProcessEnd::gpu;
        case ProcessFailedKind::utility_process_exited:
            return EngineProcessEnd::utility;
        case ProcessFailedKind::sandbox_helper_process_exited:
        case ProcessFailedKind::ppapi_plugin_process_exited:
        case ProcessFailedKind::ppapi_broker_process_exited:
        case ProcessFailedKind::unknown_process_exited:
            return EngineProcessEnd::other;
    }
    return EngineProcessEnd::other;  // a kind newer than the declarations
}

HRESULT answer_server_certificate_error(ICoreWebView2ServerCertificateErrorDetectedEventArgs* args) {
    return args->put_Action(ServerCertificateErrorAction::cancel);
}

}  // namespace qv::win32
