// The core's page policy in WebView2's terms: each request a page makes of
// the runtime, answered on its event's arguments as qv::answer_to says, and
// each of the runtime's processes that can end, as qv::EngineProcessEnd
// names it.
#pragma once

#include <string>

#include "config/page_policy.hpp"
#include "platform/win32/webview2_com.hpp"

namespace qv::win32 {

HRESULT answer_script_dialog(webview2::ICoreWebView2ScriptDialogOpeningEventArgs* args);
HRESULT answer_permission_request(webview2::ICoreWebView2PermissionRequestedEventArgs* args);
HRESULT answer_download(webview2::ICoreWebView2DownloadStartingEventArgs* args);
HRESULT answer_client_certificate_request(webview2::ICoreWebView2ClientCertificateRequestedEventArgs* args);
HRESULT answer_basic_authentication(webview2::ICoreWebView2BasicAuthenticationRequestedEventArgs* args);
HRESULT answer_external_scheme(webview2::ICoreWebView2LaunchingExternalUriSchemeEventArgs* args);
HRESULT answer_new_window(webview2::ICoreWebView2NewWindowRequestedEventArgs* args);
HRESULT answer_screen_capture(webview2::ICoreWebView2ScreenCaptureStartingEventArgs* args);
// A certificate the runtime cannot trust, for the page or one of its frames
// or resources: the request is cancelled, never WebView2's warning page.
HRESULT answer_server_certificate_error(webview2::ICoreWebView2ServerCertificateErrorDetectedEventArgs* args);

// What the runtime shows with no event to answer: print() opens its print
// preview, the file pickers (showOpenFilePicker, showSaveFilePicker,
// showDirectoryPicker, a file field) and a colour field their dialogs. A
// script the view runs in every document and frame before the page's own
// answers them as qv::answer_to says: print() returns at once, a picker is
// refused (AbortError, as when the player cancels one), a field's click
// opens nothing.
std::wstring document_start_script();

// The process whose end a ProcessFailed event reports.
EngineProcessEnd process_end_of(webview2::ProcessFailedKind kind);

}  // namespace qv::win32
