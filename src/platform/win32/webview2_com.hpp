// The WebView2 COM interfaces the host talks to, declared here because the
// WebView2 SDK is not part of the build.
//
// A COM method is reached through its slot in the interface's table, so each
// interface below lists its methods in the order of Microsoft's WebView2.idl,
// unused ones included. Parameters of an interface type not declared here are
// IUnknown*: such a method needs its real parameter types before it is called.
//
// Sources checked for every interface (order, count and IID):
//  [h]  the MIDL-generated WebView2.h of the SDK, as vendored in wailsapp/wails
//       (v2/internal/ffenestri/windows/WebView2.h): the C++ declaration, the C
//       table (...Vtbl) and the IID, compared one by one;
//  [rs] the Rust bindings on docs.rs: webview2-com-sys (generated from
//       Microsoft's WebView2 metadata, ..._Vtbl field order) and webview2-sys
//       (hand-written from the header: method order and counts);
//  [ms] Microsoft's WebView2 Win32 C++ reference (learn.microsoft.com,
//       MicrosoftDocs/webview2-win32-reference): the base interface and the
//       member list, which is alphabetical and so confirms names and counts,
//       not order;
//  [x]  other hosts' own declarations found by IID in public code (C#, Delphi,
//       Java, Rust and mingw headers), for the IIDs and the slot numbers they
//       call;
//  [h2] the MIDL-generated WebView2.h of a later SDK (up to ICoreWebView2_22),
//       as vendored in raseledutools/RasFocus-Exe-Release (WebView2.h): the
//       C++ declarations of ICoreWebView2_7 to _18 and their C tables, which
//       list every inherited method in slot order from ICoreWebView2_2 on;
//  [tl] the IIDs of the SDK's type library as WebView4Delphi's
//       uWVTypeLibrary.pas lists them, generated from it, and for the
//       interfaces newer than [h2] the order of their methods there;
//  [h3] the MIDL-generated C++ declarations of ICoreWebView2_26 and _27 of a
//       later SDK, as quoted by a Python host's ctypes bindings, and a table
//       of the whole ICoreWebView2_27 in slot order from a Lua host's libffi
//       bindings.
#pragma once

#include <windows.h>

#include <oaidl.h>
#include <objidl.h>

#include <cstdint>

namespace qv::win32::webview2 {

// The names are the SDK's, so that each declaration reads against it.
// NOLINTBEGIN(readability-identifier-naming)

// An add_X method's receipt, given back to remove_X. 8 bytes, passed by value.
struct EventRegistrationToken {
    std::int64_t value;
};

// COREWEBVIEW2_COLOR: 4 bytes, alpha first, passed by value.
struct Color {
    BYTE a;
    BYTE r;
    BYTE g;
    BYTE b;
};
static_assert(sizeof(Color) == 4);
static_assert(sizeof(EventRegistrationToken) == 8);

// COREWEBVIEW2_WEB_RESOURCE_CONTEXT, a 32-bit enum ([v1_enum]) whose first value is ALL.
enum class WebResourceContext : std::int32_t { all = 0 };

// COREWEBVIEW2_MOVE_FOCUS_REASON, a 32-bit enum ([v1_enum]): PROGRAMMATIC,
// NEXT, PREVIOUS.
enum class MoveFocusReason : std::int32_t { programmatic = 0, next = 1, previous = 2 };

// COREWEBVIEW2_PROCESS_FAILED_KIND, a 32-bit enum ([v1_enum]) numbered from 0
// in the order of [tl] and [x]; later SDKs may add values after the last.
enum class ProcessFailedKind : std::int32_t {
    browser_process_exited = 0,
    render_process_exited,
    render_process_unresponsive,
    frame_render_process_exited,
    utility_process_exited,
    sandbox_helper_process_exited,
    gpu_process_exited,
    ppapi_plugin_process_exited,
    ppapi_broker_process_exited,
    unknown_process_exited,
};

// COREWEBVIEW2_SCRIPT_DIALOG_KIND, a 32-bit enum ([v1_enum]) numbered from 0.
enum class ScriptDialogKind : std::int32_t { alert = 0, confirm, prompt, beforeunload };

// COREWEBVIEW2_PERMISSION_KIND, a 32-bit enum ([v1_enum]) numbered from 0 in
// the order of [tl]; later SDKs add values after the last.
enum class PermissionKind : std::int32_t {
    unknown_permission = 0,
    microphone,
    camera,
    geolocation,
    notifications,
    other_sensors,
    clipboard_read,
};

// COREWEBVIEW2_PERMISSION_STATE, a 32-bit enum ([v1_enum]): DEFAULT, ALLOW, DENY.
enum class PermissionState : std::int32_t { default_state = 0, allow = 1, deny = 2 };

// COREWEBVIEW2_WEB_ERROR_STATUS, a 32-bit enum ([v1_enum]) numbered from 0 in
// the order of [h]; later SDKs add values after the last.
enum class WebErrorStatus : std::int32_t {
    unknown,
    certificate_common_name_is_incorrect,
    certificate_expired,
    client_certificate_contains_errors,
    certificate_revoked,
    certificate_is_invalid,
    server_unreachable,
    timeout,
    error_http_invalid_server_response,
    connection_aborted,
    connection_reset,
    disconnected,
    cannot_connect,
    host_name_not_resolved,
    operation_canceled,
    redirect_failed,
    unexpected_error,
};

struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2NavigationCompletedEventArgs;
struct ICoreWebView2Settings;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2WebResourceRequest;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
struct ICoreWebView2NavigationCompletedEventHandler;
struct ICoreWebView2WebMessageReceivedEventHandler;
struct ICoreWebView2WebResourceRequestedEventHandler;
struct ICoreWebView2NavigationStartingEventHandler;
struct ICoreWebView2NewWindowRequestedEventHandler;
struct ICoreWebView2ProcessFailedEventHandler;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2ProcessFailedEventArgs;
struct ICoreWebView2ScriptDialogOpeningEventArgs;
struct ICoreWebView2PermissionRequestedEventArgs;
struct ICoreWebView2DownloadStartingEventArgs;
struct ICoreWebView2ClientCertificateRequestedEventArgs;
struct ICoreWebView2BasicAuthenticationRequestedEventArgs;
struct ICoreWebView2LaunchingExternalUriSchemeEventArgs;
struct ICoreWebView2ScreenCaptureStartingEventArgs;

// A COM object ends with its last Release, never by a delete through an
// interface, so the interfaces have no virtual destructor (none may be added:
// it would take a slot).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// [h] [rs] [ms] [x]: one method.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
    static constexpr IID iid = {0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code, ICoreWebView2Environment* created_environment) = 0;
};

// [h] [rs] [ms] [x]: one method.
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
    static constexpr IID iid = {0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code, ICoreWebView2Controller* created_controller) = 0;
};

// [h] [rs] [ms] [x]: one method.
struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
    static constexpr IID iid = {0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

// [h] [rs] [ms] [x]: one method; SDK 0.9.430.
struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
    static constexpr IID iid = {0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};

// [h] [rs] [ms] [x]: one method.
struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
    static constexpr IID iid = {0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};

// [h] [rs] [ms] [x]: one method; SDK 0.9.430.
struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
    static constexpr IID iid = {0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

// [h] [rs] [ms] [x]: one method; SDK 0.9.430.
struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
    static constexpr IID iid = {0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

// [h] [rs] [ms] [x]: one method; SDK 0.9.430.
struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
    static constexpr IID iid = {0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

// [tl] [h2]: one method, as [h2]'s add_ScriptDialogOpening takes it; SDK 0.9.430.
struct ICoreWebView2ScriptDialogOpeningEventHandler : IUnknown {
    static constexpr IID iid = {0xef381bf9, 0xafa8, 0x4e37, {0x91, 0xc4, 0x8a, 0xc4, 0x85, 0x24, 0xbd, 0xfb}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2ScriptDialogOpeningEventArgs* args) = 0;
};

// [tl] [h2]: one method, as [h2]'s add_PermissionRequested takes it; SDK 0.9.430.
struct ICoreWebView2PermissionRequestedEventHandler : IUnknown {
    static constexpr IID iid = {0x15e1c6a3, 0xc72a, 0x4df3, {0x91, 0xd7, 0xd0, 0x97, 0xfb, 0xec, 0x6b, 0xfd}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2PermissionRequestedEventArgs* args) = 0;
};

// [tl] [h2]: one method, as [h2]'s add_DownloadStarting takes it; SDK 1.0.902.49.
struct ICoreWebView2DownloadStartingEventHandler : IUnknown {
    static constexpr IID iid = {0xefedc989, 0xc396, 0x41ca, {0x83, 0xf7, 0x07, 0xf8, 0x45, 0xa5, 0x57, 0x24}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2DownloadStartingEventArgs* args) = 0;
};

// [tl] [h2]: one method, as [h2]'s add_ClientCertificateRequested takes it; SDK 1.0.961.33.
struct ICoreWebView2ClientCertificateRequestedEventHandler : IUnknown {
    static constexpr IID iid = {0xd7175ba2, 0xbcc3, 0x11eb, {0x85, 0x29, 0x02, 0x42, 0xac, 0x13, 0x00, 0x03}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2ClientCertificateRequestedEventArgs* args) = 0;
};

// [tl] [h2]: one method, as [h2]'s add_BasicAuthenticationRequested takes it; SDK 1.0.1150.38.
struct ICoreWebView2BasicAuthenticationRequestedEventHandler : IUnknown {
    static constexpr IID iid = {0x58b4d6c2, 0x18d4, 0x497e, {0xb3, 0x9b, 0x9a, 0x96, 0x53, 0x3f, 0xa2, 0x78}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2BasicAuthenticationRequestedEventArgs* args) = 0;
};

// COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION, numbered from 0 in the
// order of [ms]'s table (Microsoft's own interop and other hosts put 1 for a
// cancel).
enum class ServerCertificateErrorAction : std::int32_t { always_allow = 0, cancel, default_action };

// [tl] [x] (Microsoft.Web.WebView2.Core.Raw, and a generated slot table of 9):
// 6 methods; SDK 1.0.1245.22.
struct ICoreWebView2ServerCertificateErrorDetectedEventArgs : IUnknown {
    static constexpr IID iid = {0x012193ed, 0x7c13, 0x48ff, {0x96, 0x9d, 0xa8, 0x4c, 0x1f, 0x43, 0x2a, 0x14}};
    virtual HRESULT STDMETHODCALLTYPE get_ErrorStatus(WebErrorStatus* error_status) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RequestUri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ServerCertificate(IUnknown** certificate) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Action(ServerCertificateErrorAction* action) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Action(ServerCertificateErrorAction action) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown** deferral) = 0;
};

// [tl] [x]: one method, as ICoreWebView2_14's add_ServerCertificateErrorDetected takes it; SDK 1.0.1245.22.
struct ICoreWebView2ServerCertificateErrorDetectedEventHandler : IUnknown {
    static constexpr IID iid = {0x969b3a26, 0xd85e, 0x4795, {0x81, 0x99, 0xfe, 0xf5, 0x73, 0x44, 0xda, 0x22}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2ServerCertificateErrorDetectedEventArgs* args) = 0;
};

// [tl] [h2]: one method, as [h2]'s add_LaunchingExternalUriScheme takes it; SDK 1.0.1823.32.
struct ICoreWebView2LaunchingExternalUriSchemeEventHandler : IUnknown {
    static constexpr IID iid = {0x74f712e0, 0x8165, 0x43a9, {0xa1, 0x3f, 0x0c, 0xce, 0x59, 0x7e, 0x75, 0xdf}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2LaunchingExternalUriSchemeEventArgs* args) = 0;
};

// [tl] [x]: one method, as ICoreWebView2_27's add_ScreenCaptureStarting takes it; SDK 1.0.2903.40.
struct ICoreWebView2ScreenCaptureStartingEventHandler : IUnknown {
    static constexpr IID iid = {0xe24ff05a, 0x1db5, 0x59d9, {0x89, 0xf3, 0x3c, 0x86, 0x42, 0x68, 0xdb, 0x4a}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2ScreenCaptureStartingEventArgs* args) = 0;
};

// [h] [rs] [ms] [x]: 5 methods, all declared.
struct ICoreWebView2Environment : IUnknown {
    static constexpr IID iid = {0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent_window, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status_code,
                                                                LPCWSTR reason_phrase, LPCWSTR headers,
                                                                ICoreWebView2WebResourceResponse** response) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version_info) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(IUnknown* handler,
                                                                     EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken token) = 0;
};

// [h] [rs] [ms] [x]: 23 methods, all declared; [x] calls put_DefaultBackgroundColor
// of ICoreWebView2Controller2 at slot 27, which fits.
struct ICoreWebView2Controller : IUnknown {
    static constexpr IID iid = {0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
    virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* is_visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL is_visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoom_factor) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoom_factor) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoom_factor) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason reason) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_GotFocus(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_LostFocus(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent_window) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent_window) = 0;
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** core_webview) = 0;
};

// [h] [rs] [ms] [x]: 2 methods after ICoreWebView2Controller's.
struct ICoreWebView2Controller2 : ICoreWebView2Controller {
    static constexpr IID iid = {0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};
    virtual HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(Color* background_color) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Color background_color) = 0;
};

// [h] [rs] [ms] [x]: 8 methods after ICoreWebView2Controller2's; SDK 1.0.774.44.
// Declared only as the base of ICoreWebView2Controller4; [x] calls
// put_BoundsMode at slot 35, which fits.
struct ICoreWebView2Controller3 : ICoreWebView2Controller2 {
    static constexpr IID iid = {0xf9614724, 0x5d2b, 0x41dc, {0xae, 0xf7, 0x73, 0xd6, 0x2b, 0x51, 0x54, 0x3b}};
    virtual HRESULT STDMETHODCALLTYPE get_RasterizationScale(double* scale) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_RasterizationScale(double scale) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_RasterizationScaleChanged(IUnknown* handler,
                                                                    EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_RasterizationScaleChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BoundsMode(std::int32_t* bounds_mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_BoundsMode(std::int32_t bounds_mode) = 0;
};

// [rs] [ms] [x]: 2 methods after ICoreWebView2Controller3's; SDK 1.0.1185.39,
// newer than the header of [h]. [x] calls get_AllowExternalDrop at slot 36
// and put_AllowExternalDrop at slot 37, which fits.
struct ICoreWebView2Controller4 : ICoreWebView2Controller3 {
    static constexpr IID iid = {0x97d418d5, 0xa426, 0x4e49, {0xa1, 0x51, 0xe1, 0xa1, 0x0f, 0x32, 0x7d, 0x9e}};
    virtual HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) = 0;
};

// [h] [rs] [ms] [x]: 18 methods, all declared; [x] calls put_IsScriptEnabled at
// slot 4 and put_AreDevToolsEnabled at slot 12, which fits.
struct ICoreWebView2Settings : IUnknown {
    static constexpr IID iid = {0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
    virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* is_script_enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL is_script_enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* is_web_message_enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL is_web_message_enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* are_enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL are_enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* is_status_bar_enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL is_status_bar_enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* are_dev_tools_enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL are_dev_tools_enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* allowed) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL enabled) = 0;
};

// [h] [rs] [ms] [x]: 2 methods after ICoreWebView2Settings'; [x] reads the
// user agent at slot 21, which fits.
struct ICoreWebView2Settings2 : ICoreWebView2Settings {
    static constexpr IID iid = {0xee9a0f68, 0xf46c, 0x4e32, {0xac, 0x23, 0xef, 0x8c, 0xac, 0x22, 0x4d, 0x2a}};
    virtual HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* user_agent) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR user_agent) = 0;
};

// [rs] [ms] [tl]: 2 methods after ICoreWebView2Settings2's; SDK 1.0.864.35.
struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
    static constexpr IID iid = {0xfdb5ab74, 0xaf33, 0x4854, {0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba}};
    virtual HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL enabled) = 0;
};

// [rs] [ms] [tl]: 4 methods after ICoreWebView2Settings3's; SDK 1.0.902.49.
// Declared only as the base of ICoreWebView2Settings5.
struct ICoreWebView2Settings4 : ICoreWebView2Settings3 {
    static constexpr IID iid = {0xcb56846c, 0x4168, 0x4d53, {0xb0, 0x4f, 0x03, 0xb6, 0xd6, 0x79, 0x6f, 0xf2}};
    virtual HRESULT STDMETHODCALLTYPE get_IsPasswordAutosaveEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsGeneralAutofillEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL enabled) = 0;
};

// [rs] [ms] [tl]: 2 methods after ICoreWebView2Settings4's; SDK 1.0.902.49.
struct ICoreWebView2Settings5 : ICoreWebView2Settings4 {
    static constexpr IID iid = {0x183e7052, 0x1d03, 0x43a0, {0xab, 0x99, 0x98, 0xe0, 0x43, 0xb6, 0x6b, 0x39}};
    virtual HRESULT STDMETHODCALLTYPE get_IsPinchZoomEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL enabled) = 0;
};

// [rs] [ms] [tl]: 2 methods after ICoreWebView2Settings5's; SDK 1.0.992.28.
struct ICoreWebView2Settings6 : ICoreWebView2Settings5 {
    static constexpr IID iid = {0x11cb3acd, 0x9bc8, 0x43b8, {0x83, 0xbf, 0xf4, 0x07, 0x53, 0x71, 0x4f, 0x87}};
    virtual HRESULT STDMETHODCALLTYPE get_IsSwipeNavigationEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL enabled) = 0;
};

// [h] [rs] [ms] [x]: 58 methods, all declared ([rs]: webview2-sys "58 methods",
// webview2-com-sys ICoreWebView2_Vtbl "59 fields" with the IUnknown base;
// [x] counts 61 slots with IUnknown's 3 and calls get_Settings at slot 3).
struct ICoreWebView2 : IUnknown {
    static constexpr IID iid = {0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html_content) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                              EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                                  EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(IUnknown* handler,
                                                                   EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler* handler,
                                                              EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                                                              EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                        EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR java_script, IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR java_script, IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE CapturePreview(std::int32_t image_format, IStream* image_stream,
                                                     IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR web_message_as_json) = 0;
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR web_message_as_string) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR method_name, LPCWSTR parameters_as_json,
                                                                 IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* can_go_back) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* can_go_forward) = 0;
    virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
    virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR event_name, IUnknown** receiver) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(IUnknown* handler,
                                                                           EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* contains_full_screen_element) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                               EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                                    WebResourceContext resource_context) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR uri,
                                                                       WebResourceContext resource_context) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) = 0;
};

// ICoreWebView2_2 to ICoreWebView2_18, each extending the one before: [h2]'s
// C tables give every method of the chain in slot order, [tl] the IIDs. The
// host calls four of them (DownloadStarting, ClientCertificateRequested,
// BasicAuthenticationRequested, LaunchingExternalUriScheme); the others hold
// their slots, with IUnknown* for the interfaces not declared here and
// std::int32_t for their enums.

// [h2] [tl]: 7 methods after ICoreWebView2's.
struct ICoreWebView2_2 : ICoreWebView2 {
    static constexpr IID iid = {0x9e8f0cf8, 0xe670, 0x4b5e, {0xb2, 0xbc, 0x73, 0xe0, 0x61, 0xe3, 0x18, 0x4c}};
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(IUnknown* handler,
                                                                      EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest* request) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CookieManager(IUnknown** cookie_manager) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** environment) = 0;
};

// [h2] [tl]: 5 methods after ICoreWebView2_2's.
struct ICoreWebView2_3 : ICoreWebView2_2 {
    static constexpr IID iid = {0xa0d6df20, 0x3b92, 0x416d, {0xaa, 0x0c, 0x43, 0x7a, 0x9c, 0x72, 0x78, 0x57}};
    virtual HRESULT STDMETHODCALLTYPE TrySuspend(IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE Resume() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL* is_suspended) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(LPCWSTR host_name, LPCWSTR folder_path,
                                                                        std::int32_t access_kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR host_name) = 0;
};

// [h2] [tl]: 4 methods after ICoreWebView2_3's; SDK 1.0.902.49.
struct ICoreWebView2_4 : ICoreWebView2_3 {
    static constexpr IID iid = {0x20d02d59, 0x6df2, 0x42dc, {0xbd, 0x06, 0xf9, 0x8a, 0x69, 0x4b, 0x13, 0x02}};
    virtual HRESULT STDMETHODCALLTYPE add_FrameCreated(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                                           EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken token) = 0;
};

// [h2] [tl]: 2 methods after ICoreWebView2_4's; SDK 1.0.961.33.
struct ICoreWebView2_5 : ICoreWebView2_4 {
    static constexpr IID iid = {0xbedb11b8, 0xd63c, 0x11eb, {0xb8, 0xbc, 0x02, 0x42, 0xac, 0x13, 0x00, 0x03}};
    virtual HRESULT STDMETHODCALLTYPE add_ClientCertificateRequested(
        ICoreWebView2ClientCertificateRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ClientCertificateRequested(EventRegistrationToken token) = 0;
};

// [h2] [tl]: 1 method after ICoreWebView2_5's.
struct ICoreWebView2_6 : ICoreWebView2_5 {
    static constexpr IID iid = {0x499aadac, 0xd92c, 0x4589, {0x8a, 0x75, 0x11, 0x1b, 0xfc, 0x16, 0x77, 0x95}};
    virtual HRESULT STDMETHODCALLTYPE OpenTaskManagerWindow() = 0;
};

// [h2] [tl]: 1 method after ICoreWebView2_6's.
struct ICoreWebView2_7 : ICoreWebView2_6 {
    static constexpr IID iid = {0x79c24d83, 0x09a3, 0x45ae, {0x94, 0x18, 0x48, 0x7f, 0x32, 0xa5, 0x87, 0x40}};
    virtual HRESULT STDMETHODCALLTYPE PrintToPdf(LPCWSTR result_file_path, IUnknown* print_settings,
                                                 IUnknown* handler) = 0;
};

// [h2] [tl]: 7 methods after ICoreWebView2_7's.
struct ICoreWebView2_8 : ICoreWebView2_7 {
    static constexpr IID iid = {0xe9632730, 0x6e1e, 0x43ab, {0xb7, 0xb8, 0x7b, 0x2c, 0x9e, 0x62, 0xe0, 0x94}};
    virtual HRESULT STDMETHODCALLTYPE add_IsMutedChanged(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_IsMutedChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsMuted(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsMuted(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_IsDocumentPlayingAudioChanged(IUnknown* handler,
                                                                        EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_IsDocumentPlayingAudioChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsDocumentPlayingAudio(BOOL* value) = 0;
};

// [h2] [tl]: 9 methods after ICoreWebView2_8's.
struct ICoreWebView2_9 : ICoreWebView2_8 {
    static constexpr IID iid = {0x4d7b2eab, 0x9fdc, 0x468d, {0xb9, 0x98, 0xa9, 0x26, 0x0b, 0x5e, 0xd6, 0x51}};
    virtual HRESULT STDMETHODCALLTYPE add_IsDefaultDownloadDialogOpenChanged(IUnknown* handler,
                                                                             EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_IsDefaultDownloadDialogOpenChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsDefaultDownloadDialogOpen(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenDefaultDownloadDialog() = 0;
    virtual HRESULT STDMETHODCALLTYPE CloseDefaultDownloadDialog() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogCornerAlignment(std::int32_t* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogCornerAlignment(std::int32_t value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogMargin(POINT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogMargin(POINT value) = 0;
};

// [h2] [tl]: 2 methods after ICoreWebView2_9's; SDK 1.0.1150.38.
struct ICoreWebView2_10 : ICoreWebView2_9 {
    static constexpr IID iid = {0xb1690564, 0x6f5a, 0x4983, {0x8e, 0x48, 0x31, 0xd1, 0x14, 0x3f, 0xec, 0xdb}};
    virtual HRESULT STDMETHODCALLTYPE add_BasicAuthenticationRequested(
        ICoreWebView2BasicAuthenticationRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_BasicAuthenticationRequested(EventRegistrationToken token) = 0;
};

// [h2] [tl]: 3 methods after ICoreWebView2_10's.
struct ICoreWebView2_11 : ICoreWebView2_10 {
    static constexpr IID iid = {0x0be78e56, 0xc193, 0x4051, {0xb9, 0x43, 0x23, 0xb4, 0x60, 0xc0, 0x8b, 0xdb}};
    virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethodForSession(LPCWSTR session_id, LPCWSTR method_name,
                                                                           LPCWSTR parameters_as_json,
                                                                           IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ContextMenuRequested(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ContextMenuRequested(EventRegistrationToken token) = 0;
};

// [h2] [tl]: 3 methods after ICoreWebView2_11's.
struct ICoreWebView2_12 : ICoreWebView2_11 {
    static constexpr IID iid = {0x35d69927, 0xbcfa, 0x4566, {0x93, 0x49, 0x6b, 0x3e, 0x0d, 0x15, 0x4c, 0xac}};
    virtual HRESULT STDMETHODCALLTYPE add_StatusBarTextChanged(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_StatusBarTextChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_StatusBarText(LPWSTR* value) = 0;
};

// [h2] [tl]: 1 method after ICoreWebView2_12's.
struct ICoreWebView2_13 : ICoreWebView2_12 {
    static constexpr IID iid = {0xf75f09a8, 0x667e, 0x4983, {0x88, 0xd6, 0xc8, 0x77, 0x3f, 0x31, 0x5e, 0x84}};
    virtual HRESULT STDMETHODCALLTYPE get_Profile(IUnknown** value) = 0;
};

// [h2] [tl]: 3 methods after ICoreWebView2_13's.
struct ICoreWebView2_14 : ICoreWebView2_13 {
    static constexpr IID iid = {0x6daa4f10, 0x4a90, 0x4753, {0x88, 0x98, 0x77, 0xc5, 0xdf, 0x53, 0x41, 0x65}};
    virtual HRESULT STDMETHODCALLTYPE add_ServerCertificateErrorDetected(
        ICoreWebView2ServerCertificateErrorDetectedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ServerCertificateErrorDetected(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearServerCertificateErrorActions(IUnknown* handler) = 0;
};

// [h2] [tl]: 4 methods after ICoreWebView2_14's.
struct ICoreWebView2_15 : ICoreWebView2_14 {
    static constexpr IID iid = {0x517b2d1d, 0x7dae, 0x4a66, {0xa4, 0xf4, 0x10, 0x35, 0x2f, 0xfb, 0x95, 0x18}};
    virtual HRESULT STDMETHODCALLTYPE add_FaviconChanged(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FaviconChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FaviconUri(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFavicon(std::int32_t format, IUnknown* completed_handler) = 0;
};

// [h2] [tl]: 3 methods after ICoreWebView2_15's.
struct ICoreWebView2_16 : ICoreWebView2_15 {
    static constexpr IID iid = {0x0eb34dc9, 0x9f91, 0x41e1, {0x86, 0x39, 0x95, 0xcd, 0x59, 0x43, 0x90, 0x6b}};
    virtual HRESULT STDMETHODCALLTYPE Print(IUnknown* print_settings, IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowPrintUI(std::int32_t print_dialog_kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE PrintToPdfStream(IUnknown* print_settings, IUnknown* handler) = 0;
};

// [h2] [tl]: 1 method after ICoreWebView2_16's.
struct ICoreWebView2_17 : ICoreWebView2_16 {
    static constexpr IID iid = {0x702e75d4, 0xfd44, 0x434d, {0x9d, 0x70, 0x1a, 0x68, 0xa6, 0xb1, 0x19, 0x2a}};
    virtual HRESULT STDMETHODCALLTYPE PostSharedBufferToScript(IUnknown* shared_buffer, std::int32_t access,
                                                               LPCWSTR additional_data_as_json) = 0;
};

// [h2] [tl]: 2 methods after ICoreWebView2_17's; SDK 1.0.1823.32, newer than
// the runtime the program needs, so the host asks for it and goes on without.
struct ICoreWebView2_18 : ICoreWebView2_17 {
    static constexpr IID iid = {0x7a626017, 0x28be, 0x49b2, {0xb8, 0x65, 0x3b, 0xa2, 0xb3, 0x52, 0x2d, 0x90}};
    virtual HRESULT STDMETHODCALLTYPE add_LaunchingExternalUriScheme(
        ICoreWebView2LaunchingExternalUriSchemeEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_LaunchingExternalUriScheme(EventRegistrationToken token) = 0;
};

// ICoreWebView2_19 to _26 are declared only as the bases of _27.

// [tl] [h3]: 2 methods after ICoreWebView2_18's.
struct ICoreWebView2_19 : ICoreWebView2_18 {
    static constexpr IID iid = {0x6921f954, 0x79b0, 0x437f, {0xa9, 0x97, 0xc8, 0x58, 0x11, 0x89, 0x7c, 0x68}};
    virtual HRESULT STDMETHODCALLTYPE get_MemoryUsageTargetLevel(std::int32_t* level) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MemoryUsageTargetLevel(std::int32_t level) = 0;
};

// [tl] [h3]: 1 method after ICoreWebView2_19's.
struct ICoreWebView2_20 : ICoreWebView2_19 {
    static constexpr IID iid = {0xb4bc1926, 0x7305, 0x11ee, {0xb9, 0x62, 0x02, 0x42, 0xac, 0x12, 0x00, 0x02}};
    virtual HRESULT STDMETHODCALLTYPE get_FrameId(UINT32* id) = 0;
};

// [tl] [h3]: 1 method after ICoreWebView2_20's.
struct ICoreWebView2_21 : ICoreWebView2_20 {
    static constexpr IID iid = {0xc4980dea, 0x587b, 0x43b9, {0x81, 0x43, 0x3e, 0xf3, 0xbf, 0x55, 0x2d, 0x95}};
    virtual HRESULT STDMETHODCALLTYPE ExecuteScriptWithResult(LPCWSTR java_script, IUnknown* handler) = 0;
};

// [tl] [h3]: 2 methods after ICoreWebView2_21's.
struct ICoreWebView2_22 : ICoreWebView2_21 {
    static constexpr IID iid = {0xdb75dfc7, 0xa857, 0x4632, {0xa3, 0x98, 0x69, 0x69, 0xdd, 0xe2, 0x6c, 0x0a}};
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, WebResourceContext resource_context, std::int32_t request_source_kinds) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, WebResourceContext resource_context, std::int32_t request_source_kinds) = 0;
};

// [tl] [h3]: 1 method after ICoreWebView2_22's.
struct ICoreWebView2_23 : ICoreWebView2_22 {
    static constexpr IID iid = {0x508f0db5, 0x90c4, 0x5872, {0x90, 0xa7, 0x26, 0x7a, 0x91, 0x37, 0x75, 0x02}};
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJsonWithAdditionalObjects(LPCWSTR web_message_as_json,
                                                                                IUnknown* additional_objects) = 0;
};

// [tl] [h3] [x]: 2 methods after ICoreWebView2_23's ([x]: a C# host's gap of
// 123 slots after IUnknown's before the first).
struct ICoreWebView2_24 : ICoreWebView2_23 {
    static constexpr IID iid = {0x39a7ad55, 0x4287, 0x5cc1, {0x88, 0xa1, 0xc6, 0xf4, 0x58, 0x59, 0x38, 0x24}};
    virtual HRESULT STDMETHODCALLTYPE add_NotificationReceived(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NotificationReceived(EventRegistrationToken token) = 0;
};

// [tl] [h3]: 3 methods after ICoreWebView2_24's.
struct ICoreWebView2_25 : ICoreWebView2_24 {
    static constexpr IID iid = {0xb5a86092, 0xdf50, 0x5b4f, {0xa1, 0x7b, 0x6c, 0x8f, 0x8b, 0x40, 0xb7, 0x71}};
    virtual HRESULT STDMETHODCALLTYPE add_SaveAsUIShowing(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_SaveAsUIShowing(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowSaveAsUI(IUnknown* handler) = 0;
};

// [tl] [h3] [x]: 2 methods after ICoreWebView2_25's ([x]: a C# host's gap of
// 128 slots after IUnknown's before the first).
struct ICoreWebView2_26 : ICoreWebView2_25 {
    static constexpr IID iid = {0x806268b8, 0xf897, 0x5685, {0x88, 0xe5, 0xc4, 0x5f, 0xca, 0x0b, 0x1a, 0x48}};
    virtual HRESULT STDMETHODCALLTYPE add_SaveFileSecurityCheckStarting(IUnknown* handler,
                                                                        EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_SaveFileSecurityCheckStarting(EventRegistrationToken token) = 0;
};

// [tl] [h3] [ms]: 2 methods after ICoreWebView2_26's; SDK 1.0.2903.40, newer
// than the runtime the program needs, so the host asks for it and goes on
// without.
struct ICoreWebView2_27 : ICoreWebView2_26 {
    static constexpr IID iid = {0x00fbe33b, 0x8c07, 0x517c, {0xaa, 0x23, 0x0d, 0xdd, 0x4b, 0x5f, 0x6f, 0xa0}};
    virtual HRESULT STDMETHODCALLTYPE add_ScreenCaptureStarting(ICoreWebView2ScreenCaptureStartingEventHandler* handler,
                                                                EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ScreenCaptureStarting(EventRegistrationToken token) = 0;
};

// [h] [rs] [ms] [x]: 3 methods, all declared.
struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    static constexpr IID iid = {0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* web_message_as_json) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* web_message_as_string) = 0;
};

// [h] [rs] [ms] [x]: 3 methods, all declared; SDK 0.9.430.
struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
    static constexpr IID iid = {0x30d68b7d, 0x20d9, 0x4752, {0xa9, 0xca, 0xec, 0x84, 0x48, 0xfb, 0xb5, 0xc1}};
    virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* is_success) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus(WebErrorStatus* web_error_status) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigation_id) = 0;
};

// [rs] [ms] [x]: 1 method after ICoreWebView2NavigationCompletedEventArgs';
// SDK 1.0.1245.22, newer than the header of [h]. [x] calls it at slot 6,
// which fits.
struct ICoreWebView2NavigationCompletedEventArgs2 : ICoreWebView2NavigationCompletedEventArgs {
    static constexpr IID iid = {0xfdf8b738, 0xee1e, 0x4db2, {0xa3, 0x29, 0x8d, 0x7d, 0x7b, 0x74, 0xd7, 0x92}};
    virtual HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* http_status_code) = 0;
};

// [h] [rs] [ms] [x]: 7 methods, all declared.
struct ICoreWebView2WebResourceRequest : IUnknown {
    static constexpr IID iid = {0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5}};
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Headers(IUnknown** headers) = 0;
};

// [h] [rs] [ms] [x]: 7 methods, all declared. The host only hands it on.
struct ICoreWebView2WebResourceResponse : IUnknown {
    static constexpr IID iid = {0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9}};
    virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Headers(IUnknown** headers) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_StatusCode(int* status_code) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_StatusCode(int status_code) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason_phrase) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason_phrase) = 0;
};

// [h] [rs] [ms] [x]: 5 methods, all declared.
struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
    static constexpr IID iid = {0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a}};
    virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown** deferral) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ResourceContext(WebResourceContext* context) = 0;
};

// [h] [rs] [ms] [x]: 7 methods, all declared; SDK 0.9.430. [x] calls
// put_Cancel at slot 8, which fits.
struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    static constexpr IID iid = {0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}};
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* is_user_initiated) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* is_redirected) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(IUnknown** request_headers) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigation_id) = 0;
};

// [h] [rs] [ms] [x]: 8 methods, all declared; SDK 0.9.430 (get_WindowFeatures
// 1.0.705.50). [x] calls put_Handled at slot 6, which fits.
struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
    static constexpr IID iid = {0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* new_window) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** new_window) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* is_user_initiated) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown** deferral) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WindowFeatures(IUnknown** value) = 0;
};

// [h] [rs] [ms] [x]: one method; SDK 0.9.430.
struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
    static constexpr IID iid = {0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}};
    virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind* process_failed_kind) = 0;
};

// [rs] [ms] [tl]: 8 methods, all declared; SDK 0.9.430.
struct ICoreWebView2ScriptDialogOpeningEventArgs : IUnknown {
    static constexpr IID iid = {0x7390bb70, 0xabe0, 0x4843, {0x95, 0x29, 0xf1, 0x43, 0xb3, 0x1b, 0x03, 0xd6}};
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Kind(ScriptDialogKind* kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Message(LPWSTR* message) = 0;
    virtual HRESULT STDMETHODCALLTYPE Accept() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DefaultText(LPWSTR* default_text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ResultText(LPWSTR* result_text) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ResultText(LPCWSTR result_text) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown** deferral) = 0;
};

// [rs] [ms] [tl] [x]: 6 methods, all declared; SDK 0.9.430.
struct ICoreWebView2PermissionRequestedEventArgs : IUnknown {
    static constexpr IID iid = {0x973ae2ef, 0xff18, 0x4894, {0x8f, 0xb2, 0x3c, 0x75, 0x8f, 0x04, 0x68, 0x10}};
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PermissionKind(PermissionKind* permission_kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* is_user_initiated) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_State(PermissionState* state) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_State(PermissionState state) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown** deferral) = 0;
};

// [rs] [ms] [tl]: 2 methods after ICoreWebView2PermissionRequestedEventArgs';
// SDK 1.0.1245.22. Declared only as the base of the third: Handled keeps a
// frame's request from reaching the view's handler, which is the host's only one.
struct ICoreWebView2PermissionRequestedEventArgs2 : ICoreWebView2PermissionRequestedEventArgs {
    static constexpr IID iid = {0x74d7127f, 0x9de6, 0x4200, {0x87, 0x34, 0x42, 0xd6, 0xfb, 0x4f, 0xf7, 0x41}};
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

// [rs] [ms] [tl]: 2 methods after ICoreWebView2PermissionRequestedEventArgs2's;
// SDK 1.0.1661.34, newer than the runtime the program needs.
struct ICoreWebView2PermissionRequestedEventArgs3 : ICoreWebView2PermissionRequestedEventArgs2 {
    static constexpr IID iid = {0xe61670bc, 0x3dce, 0x4177, {0x86, 0xd2, 0xc6, 0x29, 0xae, 0x3c, 0xb6, 0xac}};
    virtual HRESULT STDMETHODCALLTYPE get_SavesInProfile(BOOL* saves_in_profile) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_SavesInProfile(BOOL saves_in_profile) = 0;
};

// [rs] [ms] [tl]: 8 methods, all declared; SDK 1.0.902.49.
struct ICoreWebView2DownloadStartingEventArgs : IUnknown {
    static constexpr IID iid = {0xe99bbe21, 0x43e9, 0x4544, {0xa7, 0x32, 0x28, 0x27, 0x64, 0xea, 0xfa, 0x60}};
    virtual HRESULT STDMETHODCALLTYPE get_DownloadOperation(IUnknown** download_operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* result_file_path) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR result_file_path) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown** deferral) = 0;
};

// [rs] [ms] [tl]: 12 methods, all declared; SDK 1.0.961.33.
struct ICoreWebView2ClientCertificateRequestedEventArgs : IUnknown {
    static constexpr IID iid = {0xbc59db28, 0xbcc3, 0x11eb, {0x85, 0x29, 0x02, 0x42, 0xac, 0x13, 0x00, 0x03}};
    virtual HRESULT STDMETHODCALLTYPE get_Host(LPWSTR* host) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Port(int* port) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsProxy(BOOL* is_proxy) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AllowedCertificateAuthorities(IUnknown** authorities) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MutuallyTrustedCertificates(IUnknown** certificates) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SelectedCertificate(IUnknown** certificate) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_SelectedCertificate(IUnknown* certificate) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown** deferral) = 0;
};

// [rs] [ms] [tl]: 6 methods, all declared; SDK 1.0.1150.38.
struct ICoreWebView2BasicAuthenticationRequestedEventArgs : IUnknown {
    static constexpr IID iid = {0xef05516f, 0xd897, 0x4f9e, {0xb6, 0x72, 0xd8, 0xe2, 0x30, 0x7a, 0x3f, 0xb0}};
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Challenge(LPWSTR* challenge) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Response(IUnknown** response) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown** deferral) = 0;
};

// [ms] [tl] [x]: 6 methods, all declared; SDK 1.0.1823.32. [ms] lists the
// members by name only; the order is that of hosts generated from the type
// library ([x], which calls get_Cancel at slot 6).
struct ICoreWebView2LaunchingExternalUriSchemeEventArgs : IUnknown {
    static constexpr IID iid = {0x07d1a6c3, 0x7175, 0x4ba1, {0x93, 0x06, 0xe5, 0x93, 0xca, 0x07, 0xe4, 0x6c}};
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_InitiatingOrigin(LPWSTR* initiating_origin) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* is_user_initiated) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown** deferral) = 0;
};

// [tl] [ms] [x]: 6 methods, all declared; SDK 1.0.2903.40. [ms] lists the
// members by name only; the order is the type library's ([x]: dispatch ids
// 0x60010000 to 0x60010005 in that order).
struct ICoreWebView2ScreenCaptureStartingEventArgs : IUnknown {
    static constexpr IID iid = {0x892c03fd, 0xaee3, 0x5eba, {0xa1, 0xfa, 0x6f, 0xd2, 0xf6, 0x48, 0x4b, 0x2b}};
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_OriginalSourceFrameInfo(IUnknown** frame_info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown** deferral) = 0;
};

#pragma GCC diagnostic pop

// NOLINTEND(readability-identifier-naming)

}  // namespace qv::win32::webview2
