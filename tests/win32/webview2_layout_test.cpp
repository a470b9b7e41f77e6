// What can be checked of the WebView2 host without a runtime: the registry
// lookup, the failure when no runtime is found, and that each method the host
// calls sits in the slot that the documented method order gives it.
#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/text.hpp"
#include "platform/win32/webview2.hpp"
#include "platform/win32/webview2_com.hpp"

namespace qv::win32 {
namespace {

using namespace std::string_view_literals;

// ---- Slots -----------------------------------------------------------------

// The slot a declaration gives a method. Under the Itanium C++ ABI, which g++
// follows on Windows too, a pointer to a virtual member function holds
// 1 + the byte offset of the method's entry in the table.
template <class Method>
std::size_t declared_slot(Method method) {
    struct Representation {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    };
    static_assert(sizeof(Method) == sizeof(Representation));
    Representation representation{};
    std::memcpy(&representation, &method, sizeof representation);
    EXPECT_EQ(representation.pointer % 2, 1u) << "not a virtual function";
    return (representation.pointer - 1) / sizeof(void*);
}

// The slot the documented order gives a method: after the inherited slots
// (IUnknown's three, and those of a base interface).
std::size_t documented_slot(std::span<const std::string_view> order, std::string_view method, std::size_t inherited) {
    for (std::size_t index = 0; index < order.size(); ++index) {
        if (order[index] == method) return inherited + index;
    }
    ADD_FAILURE() << method << " is not in the documented order";
    return SIZE_MAX;
}

constexpr std::size_t iunknown_slots = 3;

#define EXPECT_DOCUMENTED_SLOT(Interface, order, method, inherited)                                    \
    EXPECT_EQ(declared_slot(&webview2::Interface::method), documented_slot(order, #method, inherited)) \
        << #Interface "::" #method

// The methods of each interface in the order of WebView2.idl, as the MIDL
// header and the generated bindings list them (sources in webview2_com.hpp).
constexpr std::array<std::string_view, 58> core_webview_order = {
    "get_Settings"sv,
    "get_Source"sv,
    "Navigate"sv,
    "NavigateToString"sv,
    "add_NavigationStarting"sv,
    "remove_NavigationStarting"sv,
    "add_ContentLoading"sv,
    "remove_ContentLoading"sv,
    "add_SourceChanged"sv,
    "remove_SourceChanged"sv,
    "add_HistoryChanged"sv,
    "remove_HistoryChanged"sv,
    "add_NavigationCompleted"sv,
    "remove_NavigationCompleted"sv,
    "add_FrameNavigationStarting"sv,
    "remove_FrameNavigationStarting"sv,
    "add_FrameNavigationCompleted"sv,
    "remove_FrameNavigationCompleted"sv,
    "add_ScriptDialogOpening"sv,
    "remove_ScriptDialogOpening"sv,
    "add_PermissionRequested"sv,
    "remove_PermissionRequested"sv,
    "add_ProcessFailed"sv,
    "remove_ProcessFailed"sv,
    "AddScriptToExecuteOnDocumentCreated"sv,
    "RemoveScriptToExecuteOnDocumentCreated"sv,
    "ExecuteScript"sv,
    "CapturePreview"sv,
    "Reload"sv,
    "PostWebMessageAsJson"sv,
    "PostWebMessageAsString"sv,
    "add_WebMessageReceived"sv,
    "remove_WebMessageReceived"sv,
    "CallDevToolsProtocolMethod"sv,
    "get_BrowserProcessId"sv,
    "get_CanGoBack"sv,
    "get_CanGoForward"sv,
    "GoBack"sv,
    "GoForward"sv,
    "GetDevToolsProtocolEventReceiver"sv,
    "Stop"sv,
    "add_NewWindowRequested"sv,
    "remove_NewWindowRequested"sv,
    "add_DocumentTitleChanged"sv,
    "remove_DocumentTitleChanged"sv,
    "get_DocumentTitle"sv,
    "AddHostObjectToScript"sv,
    "RemoveHostObjectFromScript"sv,
    "OpenDevToolsWindow"sv,
    "add_ContainsFullScreenElementChanged"sv,
    "remove_ContainsFullScreenElementChanged"sv,
    "get_ContainsFullScreenElement"sv,
    "add_WebResourceRequested"sv,
    "remove_WebResourceRequested"sv,
    "AddWebResourceRequestedFilter"sv,
    "RemoveWebResourceRequestedFilter"sv,
    "add_WindowCloseRequested"sv,
    "remove_WindowCloseRequested"sv,
};

constexpr std::array<std::string_view, 23> controller_order = {
    "get_IsVisible"sv,
    "put_IsVisible"sv,
    "get_Bounds"sv,
    "put_Bounds"sv,
    "get_ZoomFactor"sv,
    "put_ZoomFactor"sv,
    "add_ZoomFactorChanged"sv,
    "remove_ZoomFactorChanged"sv,
    "SetBoundsAndZoomFactor"sv,
    "MoveFocus"sv,
    "add_MoveFocusRequested"sv,
    "remove_MoveFocusRequested"sv,
    "add_GotFocus"sv,
    "remove_GotFocus"sv,
    "add_LostFocus"sv,
    "remove_LostFocus"sv,
    "add_AcceleratorKeyPressed"sv,
    "remove_AcceleratorKeyPressed"sv,
    "get_ParentWindow"sv,
    "put_ParentWindow"sv,
    "NotifyParentWindowPositionChanged"sv,
    "Close"sv,
    "get_CoreWebView2"sv,
};

constexpr std::array<std::string_view, 2> controller2_order = {
    "get_DefaultBackgroundColor"sv,
    "put_DefaultBackgroundColor"sv,
};

constexpr std::array<std::string_view, 8> controller3_order = {
    "get_RasterizationScale"sv,
    "put_RasterizationScale"sv,
    "get_ShouldDetectMonitorScaleChanges"sv,
    "put_ShouldDetectMonitorScaleChanges"sv,
    "add_RasterizationScaleChanged"sv,
    "remove_RasterizationScaleChanged"sv,
    "get_BoundsMode"sv,
    "put_BoundsMode"sv,
};

constexpr std::array<std::string_view, 2> controller4_order = {
    "get_AllowExternalDrop"sv,
    "put_AllowExternalDrop"sv,
};

constexpr std::array<std::string_view, 7> navigation_starting_args_order = {
    "get_Uri"sv,    "get_IsUserInitiated"sv, "get_IsRedirected"sv, "get_RequestHeaders"sv,
    "get_Cancel"sv, "put_Cancel"sv,          "get_NavigationId"sv,
};

constexpr std::array<std::string_view, 8> new_window_args_order = {
    "get_Uri"sv,     "put_NewWindow"sv,       "get_NewWindow"sv, "put_Handled"sv,
    "get_Handled"sv, "get_IsUserInitiated"sv, "GetDeferral"sv,   "get_WindowFeatures"sv,
};

constexpr std::array<std::string_view, 1> process_failed_args_order = {"get_ProcessFailedKind"sv};

constexpr std::array<std::string_view, 5> environment_order = {
    "CreateCoreWebView2Controller"sv,   "CreateWebResourceResponse"sv,         "get_BrowserVersionString"sv,
    "add_NewBrowserVersionAvailable"sv, "remove_NewBrowserVersionAvailable"sv,
};

constexpr std::array<std::string_view, 18> settings_order = {
    "get_IsScriptEnabled"sv,
    "put_IsScriptEnabled"sv,
    "get_IsWebMessageEnabled"sv,
    "put_IsWebMessageEnabled"sv,
    "get_AreDefaultScriptDialogsEnabled"sv,
    "put_AreDefaultScriptDialogsEnabled"sv,
    "get_IsStatusBarEnabled"sv,
    "put_IsStatusBarEnabled"sv,
    "get_AreDevToolsEnabled"sv,
    "put_AreDevToolsEnabled"sv,
    "get_AreDefaultContextMenusEnabled"sv,
    "put_AreDefaultContextMenusEnabled"sv,
    "get_AreHostObjectsAllowed"sv,
    "put_AreHostObjectsAllowed"sv,
    "get_IsZoomControlEnabled"sv,
    "put_IsZoomControlEnabled"sv,
    "get_IsBuiltInErrorPageEnabled"sv,
    "put_IsBuiltInErrorPageEnabled"sv,
};

constexpr std::array<std::string_view, 2> settings2_order = {"get_UserAgent"sv, "put_UserAgent"sv};

constexpr std::array<std::string_view, 3> web_message_args_order = {
    "get_Source"sv,
    "get_WebMessageAsJson"sv,
    "TryGetWebMessageAsString"sv,
};

constexpr std::array<std::string_view, 5> web_resource_args_order = {
    "get_Request"sv, "get_Response"sv, "put_Response"sv, "GetDeferral"sv, "get_ResourceContext"sv,
};

constexpr std::array<std::string_view, 7> web_resource_request_order = {
    "get_Uri"sv, "put_Uri"sv, "get_Method"sv, "put_Method"sv, "get_Content"sv, "put_Content"sv, "get_Headers"sv,
};

constexpr std::array<std::string_view, 7> web_resource_response_order = {
    "get_Content"sv,    "put_Content"sv,      "get_Headers"sv,      "get_StatusCode"sv,
    "put_StatusCode"sv, "get_ReasonPhrase"sv, "put_ReasonPhrase"sv,
};

constexpr std::array<std::string_view, 3> navigation_completed_args_order = {
    "get_IsSuccess"sv,
    "get_WebErrorStatus"sv,
    "get_NavigationId"sv,
};

constexpr std::array<std::string_view, 1> navigation_completed_args2_order = {"get_HttpStatusCode"sv};

// ICoreWebView2_2 to ICoreWebView2_18, each after the one before ([h2]'s C tables).
constexpr std::array<std::string_view, 7> core_webview2_order = {
    "add_WebResourceResponseReceived"sv,
    "remove_WebResourceResponseReceived"sv,
    "NavigateWithWebResourceRequest"sv,
    "add_DOMContentLoaded"sv,
    "remove_DOMContentLoaded"sv,
    "get_CookieManager"sv,
    "get_Environment"sv,
};
constexpr std::array<std::string_view, 5> core_webview3_order = {
    "TrySuspend"sv,
    "Resume"sv,
    "get_IsSuspended"sv,
    "SetVirtualHostNameToFolderMapping"sv,
    "ClearVirtualHostNameToFolderMapping"sv,
};
constexpr std::array<std::string_view, 4> core_webview4_order = {
    "add_FrameCreated"sv,
    "remove_FrameCreated"sv,
    "add_DownloadStarting"sv,
    "remove_DownloadStarting"sv,
};
constexpr std::array<std::string_view, 2> core_webview5_order = {"add_ClientCertificateRequested"sv,
                                                                 "remove_ClientCertificateRequested"sv};
constexpr std::array<std::string_view, 1> core_webview6_order = {"OpenTaskManagerWindow"sv};
constexpr std::array<std::string_view, 1> core_webview7_order = {"PrintToPdf"sv};
constexpr std::array<std::string_view, 7> core_webview8_order = {
    "add_IsMutedChanged"sv,
    "remove_IsMutedChanged"sv,
    "get_IsMuted"sv,
    "put_IsMuted"sv,
    "add_IsDocumentPlayingAudioChanged"sv,
    "remove_IsDocumentPlayingAudioChanged"sv,
    "get_IsDocumentPlayingAudio"sv,
};
constexpr std::array<std::string_view, 9> core_webview9_order = {
    "add_IsDefaultDownloadDialogOpenChanged"sv,
    "remove_IsDefaultDownloadDialogOpenChanged"sv,
    "get_IsDefaultDownloadDialogOpen"sv,
    "OpenDefaultDownloadDialog"sv,
    "CloseDefaultDownloadDialog"sv,
    "get_DefaultDownloadDialogCornerAlignment"sv,
    "put_DefaultDownloadDialogCornerAlignment"sv,
    "get_DefaultDownloadDialogMargin"sv,
    "put_DefaultDownloadDialogMargin"sv,
};
constexpr std::array<std::string_view, 2> core_webview10_order = {"add_BasicAuthenticationRequested"sv,
                                                                  "remove_BasicAuthenticationRequested"sv};
constexpr std::array<std::string_view, 3> core_webview11_order = {
    "CallDevToolsProtocolMethodForSession"sv, "add_ContextMenuRequested"sv, "remove_ContextMenuRequested"sv};
constexpr std::array<std::string_view, 3> core_webview12_order = {
    "add_StatusBarTextChanged"sv, "remove_StatusBarTextChanged"sv, "get_StatusBarText"sv};
constexpr std::array<std::string_view, 1> core_webview13_order = {"get_Profile"sv};
constexpr std::array<std::string_view, 3> core_webview14_order = {"add_ServerCertificateErrorDetected"sv,
                                                                  "remove_ServerCertificateErrorDetected"sv,
                                                                  "ClearServerCertificateErrorActions"sv};
constexpr std::array<std::string_view, 4> core_webview15_order = {"add_FaviconChanged"sv, "remove_FaviconChanged"sv,
                                                                  "get_FaviconUri"sv, "GetFavicon"sv};
constexpr std::array<std::string_view, 3> core_webview16_order = {"Print"sv, "ShowPrintUI"sv, "PrintToPdfStream"sv};
constexpr std::array<std::string_view, 1> core_webview17_order = {"PostSharedBufferToScript"sv};
constexpr std::array<std::string_view, 2> core_webview18_order = {"add_LaunchingExternalUriScheme"sv,
                                                                  "remove_LaunchingExternalUriScheme"sv};
// ICoreWebView2_19 to _27: [tl]'s order, and [h3]'s.
constexpr std::array<std::string_view, 2> core_webview19_order = {"get_MemoryUsageTargetLevel"sv,
                                                                  "put_MemoryUsageTargetLevel"sv};
constexpr std::array<std::string_view, 1> core_webview20_order = {"get_FrameId"sv};
constexpr std::array<std::string_view, 1> core_webview21_order = {"ExecuteScriptWithResult"sv};
constexpr std::array<std::string_view, 2> core_webview22_order = {
    "AddWebResourceRequestedFilterWithRequestSourceKinds"sv,
    "RemoveWebResourceRequestedFilterWithRequestSourceKinds"sv};
constexpr std::array<std::string_view, 1> core_webview23_order = {"PostWebMessageAsJsonWithAdditionalObjects"sv};
constexpr std::array<std::string_view, 2> core_webview24_order = {"add_NotificationReceived"sv,
                                                                  "remove_NotificationReceived"sv};
constexpr std::array<std::string_view, 3> core_webview25_order = {"add_SaveAsUIShowing"sv, "remove_SaveAsUIShowing"sv,
                                                                  "ShowSaveAsUI"sv};
constexpr std::array<std::string_view, 2> core_webview26_order = {"add_SaveFileSecurityCheckStarting"sv,
                                                                  "remove_SaveFileSecurityCheckStarting"sv};
constexpr std::array<std::string_view, 2> core_webview27_order = {"add_ScreenCaptureStarting"sv,
                                                                  "remove_ScreenCaptureStarting"sv};

constexpr std::array<std::string_view, 2> settings3_order = {"get_AreBrowserAcceleratorKeysEnabled"sv,
                                                             "put_AreBrowserAcceleratorKeysEnabled"sv};
constexpr std::array<std::string_view, 4> settings4_order = {
    "get_IsPasswordAutosaveEnabled"sv, "put_IsPasswordAutosaveEnabled"sv, "get_IsGeneralAutofillEnabled"sv,
    "put_IsGeneralAutofillEnabled"sv};
constexpr std::array<std::string_view, 2> settings5_order = {"get_IsPinchZoomEnabled"sv, "put_IsPinchZoomEnabled"sv};
constexpr std::array<std::string_view, 2> settings6_order = {"get_IsSwipeNavigationEnabled"sv,
                                                             "put_IsSwipeNavigationEnabled"sv};

constexpr std::array<std::string_view, 6> screen_capture_args_order = {
    "get_Cancel"sv, "put_Cancel"sv, "get_Handled"sv, "put_Handled"sv, "get_OriginalSourceFrameInfo"sv, "GetDeferral"sv,
};
constexpr std::array<std::string_view, 8> script_dialog_args_order = {
    "get_Uri"sv,         "get_Kind"sv,       "get_Message"sv,    "Accept"sv,
    "get_DefaultText"sv, "get_ResultText"sv, "put_ResultText"sv, "GetDeferral"sv,
};
constexpr std::array<std::string_view, 6> permission_args_order = {
    "get_Uri"sv, "get_PermissionKind"sv, "get_IsUserInitiated"sv, "get_State"sv, "put_State"sv, "GetDeferral"sv,
};
constexpr std::array<std::string_view, 2> permission_args2_order = {"get_Handled"sv, "put_Handled"sv};
constexpr std::array<std::string_view, 2> permission_args3_order = {"get_SavesInProfile"sv, "put_SavesInProfile"sv};
constexpr std::array<std::string_view, 8> download_args_order = {
    "get_DownloadOperation"sv, "get_Cancel"sv,  "put_Cancel"sv,  "get_ResultFilePath"sv,
    "put_ResultFilePath"sv,    "get_Handled"sv, "put_Handled"sv, "GetDeferral"sv,
};
constexpr std::array<std::string_view, 12> client_certificate_args_order = {
    "get_Host"sv,
    "get_Port"sv,
    "get_IsProxy"sv,
    "get_AllowedCertificateAuthorities"sv,
    "get_MutuallyTrustedCertificates"sv,
    "get_SelectedCertificate"sv,
    "put_SelectedCertificate"sv,
    "get_Cancel"sv,
    "put_Cancel"sv,
    "get_Handled"sv,
    "put_Handled"sv,
    "GetDeferral"sv,
};
constexpr std::array<std::string_view, 6> basic_authentication_args_order = {
    "get_Uri"sv, "get_Challenge"sv, "get_Response"sv, "get_Cancel"sv, "put_Cancel"sv, "GetDeferral"sv,
};
constexpr std::array<std::string_view, 6> external_scheme_args_order = {
    "get_Uri"sv, "get_InitiatingOrigin"sv, "get_IsUserInitiated"sv, "get_Cancel"sv, "put_Cancel"sv, "GetDeferral"sv,
};
constexpr std::array<std::string_view, 6> server_certificate_error_args_order = {
    "get_ErrorStatus"sv, "get_RequestUri"sv, "get_ServerCertificate"sv, "get_Action"sv, "put_Action"sv, "GetDeferral"sv,
};

constexpr std::array<std::string_view, 1> handler_order = {"Invoke"sv};

TEST(WebView2Layout, SlotsAreReadAsTheCompilerLaysThemOut) {
    EXPECT_EQ(declared_slot(&IUnknown::AddRef), 1u);
    EXPECT_EQ(declared_slot(&IUnknown::Release), 2u);
}

// Each method the host calls, and each interface's last method, which pins
// the count.
TEST(WebView2Layout, ICoreWebView2) {
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, get_Settings, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, Navigate, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, add_NavigationCompleted, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, remove_NavigationCompleted, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, PostWebMessageAsJson, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, add_WebMessageReceived, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, remove_WebMessageReceived, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, add_WebResourceRequested, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, remove_WebResourceRequested, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, AddWebResourceRequestedFilter, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, add_NavigationStarting, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, remove_NavigationStarting, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, add_FrameNavigationStarting, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, remove_FrameNavigationStarting, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, add_ProcessFailed, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, remove_ProcessFailed, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, add_NewWindowRequested, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, remove_NewWindowRequested, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, add_ScriptDialogOpening, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, remove_ScriptDialogOpening, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, add_PermissionRequested, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, remove_PermissionRequested, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2, core_webview_order, remove_WindowCloseRequested, iunknown_slots);
    // Public hosts that call it by number use 3.
    EXPECT_EQ(declared_slot(&webview2::ICoreWebView2::get_Settings), 3u);
    EXPECT_EQ(declared_slot(&webview2::ICoreWebView2::remove_WindowCloseRequested), 60u);
}

TEST(WebView2Layout, ICoreWebView2Controller) {
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Controller, controller_order, put_IsVisible, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Controller, controller_order, put_Bounds, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Controller, controller_order, MoveFocus, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Controller, controller_order, NotifyParentWindowPositionChanged,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Controller, controller_order, Close, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Controller, controller_order, get_CoreWebView2, iunknown_slots);
    const std::size_t controller_slots = iunknown_slots + controller_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Controller2, controller2_order, put_DefaultBackgroundColor, controller_slots);
    const std::size_t controller2_slots = controller_slots + controller2_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Controller3, controller3_order, put_BoundsMode, controller2_slots);
    const std::size_t controller3_slots = controller2_slots + controller3_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Controller4, controller4_order, put_AllowExternalDrop, controller3_slots);
    // Public hosts that call them by number use 27, 35 and 37.
    EXPECT_EQ(declared_slot(&webview2::ICoreWebView2Controller2::put_DefaultBackgroundColor), 27u);
    EXPECT_EQ(declared_slot(&webview2::ICoreWebView2Controller3::put_BoundsMode), 35u);
    EXPECT_EQ(declared_slot(&webview2::ICoreWebView2Controller4::put_AllowExternalDrop), 37u);
}

TEST(WebView2Layout, ICoreWebView2Environment) {
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Environment, environment_order, CreateCoreWebView2Controller, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Environment, environment_order, CreateWebResourceResponse, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Environment, environment_order, remove_NewBrowserVersionAvailable,
                           iunknown_slots);
}

TEST(WebView2Layout, ICoreWebView2Settings) {
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Settings, settings_order, put_IsScriptEnabled, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Settings, settings_order, put_IsWebMessageEnabled, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Settings, settings_order, put_AreDevToolsEnabled, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Settings, settings_order, put_IsZoomControlEnabled, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Settings, settings_order, put_IsBuiltInErrorPageEnabled, iunknown_slots);
    const std::size_t settings_slots = iunknown_slots + settings_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Settings2, settings2_order, put_UserAgent, settings_slots);
}

TEST(WebView2Layout, EventArguments) {
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2WebMessageReceivedEventArgs, web_message_args_order, get_Source,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2WebMessageReceivedEventArgs, web_message_args_order, get_WebMessageAsJson,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2WebMessageReceivedEventArgs, web_message_args_order, TryGetWebMessageAsString,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2WebResourceRequestedEventArgs, web_resource_args_order, get_Request,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2WebResourceRequestedEventArgs, web_resource_args_order, put_Response,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2WebResourceRequestedEventArgs, web_resource_args_order, get_ResourceContext,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2WebResourceRequest, web_resource_request_order, get_Uri, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2WebResourceRequest, web_resource_request_order, get_Headers, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2WebResourceResponse, web_resource_response_order, put_ReasonPhrase,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2NavigationCompletedEventArgs, navigation_completed_args_order, get_IsSuccess,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2NavigationCompletedEventArgs, navigation_completed_args_order,
                           get_WebErrorStatus, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2NavigationCompletedEventArgs, navigation_completed_args_order, get_NavigationId,
                           iunknown_slots);
    const std::size_t navigation_completed_args_slots = iunknown_slots + navigation_completed_args_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2NavigationCompletedEventArgs2, navigation_completed_args2_order,
                           get_HttpStatusCode, navigation_completed_args_slots);
    // Public hosts that call it by number use 6.
    EXPECT_EQ(declared_slot(&webview2::ICoreWebView2NavigationCompletedEventArgs2::get_HttpStatusCode), 6u);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2NavigationStartingEventArgs, navigation_starting_args_order, get_Uri,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2NavigationStartingEventArgs, navigation_starting_args_order, get_NavigationId,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2NewWindowRequestedEventArgs, new_window_args_order, put_Handled,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2NewWindowRequestedEventArgs, new_window_args_order, get_WindowFeatures,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2ProcessFailedEventArgs, process_failed_args_order, get_ProcessFailedKind,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2ServerCertificateErrorDetectedEventArgs, server_certificate_error_args_order,
                           get_RequestUri, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2ServerCertificateErrorDetectedEventArgs, server_certificate_error_args_order,
                           put_Action, iunknown_slots);
    // Public hosts that call them by number use 8 and 6.
    EXPECT_EQ(declared_slot(&webview2::ICoreWebView2NavigationStartingEventArgs::put_Cancel), 8u);
    EXPECT_EQ(declared_slot(&webview2::ICoreWebView2NewWindowRequestedEventArgs::put_Handled), 6u);
}

// Each later interface's last method pins its count, and with it the first
// slot of the next; the methods the host calls are checked on their own.
TEST(WebView2Layout, LaterCoreWebView2Interfaces) {
    std::size_t inherited = iunknown_slots + core_webview_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_2, core_webview2_order, get_Environment, inherited);
    inherited += core_webview2_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_3, core_webview3_order, ClearVirtualHostNameToFolderMapping, inherited);
    inherited += core_webview3_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_4, core_webview4_order, add_DownloadStarting, inherited);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_4, core_webview4_order, remove_DownloadStarting, inherited);
    inherited += core_webview4_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_5, core_webview5_order, add_ClientCertificateRequested, inherited);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_5, core_webview5_order, remove_ClientCertificateRequested, inherited);
    inherited += core_webview5_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_6, core_webview6_order, OpenTaskManagerWindow, inherited);
    inherited += core_webview6_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_7, core_webview7_order, PrintToPdf, inherited);
    inherited += core_webview7_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_8, core_webview8_order, get_IsDocumentPlayingAudio, inherited);
    inherited += core_webview8_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_9, core_webview9_order, put_DefaultDownloadDialogMargin, inherited);
    inherited += core_webview9_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_10, core_webview10_order, add_BasicAuthenticationRequested, inherited);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_10, core_webview10_order, remove_BasicAuthenticationRequested, inherited);
    inherited += core_webview10_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_11, core_webview11_order, remove_ContextMenuRequested, inherited);
    inherited += core_webview11_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_12, core_webview12_order, get_StatusBarText, inherited);
    inherited += core_webview12_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_13, core_webview13_order, get_Profile, inherited);
    inherited += core_webview13_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_14, core_webview14_order, ClearServerCertificateErrorActions, inherited);
    inherited += core_webview14_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_15, core_webview15_order, GetFavicon, inherited);
    inherited += core_webview15_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_16, core_webview16_order, PrintToPdfStream, inherited);
    inherited += core_webview16_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_17, core_webview17_order, PostSharedBufferToScript, inherited);
    inherited += core_webview17_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_18, core_webview18_order, add_LaunchingExternalUriScheme, inherited);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_18, core_webview18_order, remove_LaunchingExternalUriScheme, inherited);
    inherited += core_webview18_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_19, core_webview19_order, put_MemoryUsageTargetLevel, inherited);
    inherited += core_webview19_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_20, core_webview20_order, get_FrameId, inherited);
    inherited += core_webview20_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_21, core_webview21_order, ExecuteScriptWithResult, inherited);
    inherited += core_webview21_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_22, core_webview22_order,
                           RemoveWebResourceRequestedFilterWithRequestSourceKinds, inherited);
    inherited += core_webview22_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_23, core_webview23_order, PostWebMessageAsJsonWithAdditionalObjects,
                           inherited);
    inherited += core_webview23_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_24, core_webview24_order, remove_NotificationReceived, inherited);
    inherited += core_webview24_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_25, core_webview25_order, ShowSaveAsUI, inherited);
    inherited += core_webview25_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_26, core_webview26_order, remove_SaveFileSecurityCheckStarting, inherited);
    inherited += core_webview26_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_27, core_webview27_order, add_ScreenCaptureStarting, inherited);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2_27, core_webview27_order, remove_ScreenCaptureStarting, inherited);
    // Public hosts that call it by number use 64.
    EXPECT_EQ(declared_slot(&webview2::ICoreWebView2_2::add_DOMContentLoaded), 64u);
    // A C# host skips 123 slots after IUnknown's to ICoreWebView2_24's first
    // method, and 128 to ICoreWebView2_26's.
    EXPECT_EQ(declared_slot(&webview2::ICoreWebView2_24::add_NotificationReceived), iunknown_slots + 123);
    EXPECT_EQ(declared_slot(&webview2::ICoreWebView2_26::add_SaveFileSecurityCheckStarting), iunknown_slots + 128);
}

TEST(WebView2Layout, LaterSettingsInterfaces) {
    std::size_t inherited = iunknown_slots + settings_order.size() + settings2_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Settings3, settings3_order, put_AreBrowserAcceleratorKeysEnabled, inherited);
    inherited += settings3_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Settings4, settings4_order, put_IsGeneralAutofillEnabled, inherited);
    inherited += settings4_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Settings5, settings5_order, put_IsPinchZoomEnabled, inherited);
    inherited += settings5_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Settings6, settings6_order, put_IsSwipeNavigationEnabled, inherited);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Settings, settings_order, put_AreDefaultScriptDialogsEnabled, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Settings, settings_order, put_IsStatusBarEnabled, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2Settings, settings_order, put_AreDefaultContextMenusEnabled, iunknown_slots);
}

TEST(WebView2Layout, PageRequestArguments) {
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2ScriptDialogOpeningEventArgs, script_dialog_args_order, get_Kind,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2ScriptDialogOpeningEventArgs, script_dialog_args_order, Accept, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2ScriptDialogOpeningEventArgs, script_dialog_args_order, GetDeferral,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2PermissionRequestedEventArgs, permission_args_order, get_PermissionKind,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2PermissionRequestedEventArgs, permission_args_order, put_State, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2PermissionRequestedEventArgs, permission_args_order, GetDeferral,
                           iunknown_slots);
    const std::size_t permission_slots = iunknown_slots + permission_args_order.size();
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2PermissionRequestedEventArgs2, permission_args2_order, put_Handled,
                           permission_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2PermissionRequestedEventArgs3, permission_args3_order, put_SavesInProfile,
                           permission_slots + permission_args2_order.size());
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2DownloadStartingEventArgs, download_args_order, put_Cancel, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2DownloadStartingEventArgs, download_args_order, put_Handled, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2DownloadStartingEventArgs, download_args_order, GetDeferral, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2ClientCertificateRequestedEventArgs, client_certificate_args_order, put_Handled,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2ClientCertificateRequestedEventArgs, client_certificate_args_order, GetDeferral,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2BasicAuthenticationRequestedEventArgs, basic_authentication_args_order,
                           put_Cancel, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2BasicAuthenticationRequestedEventArgs, basic_authentication_args_order,
                           GetDeferral, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2LaunchingExternalUriSchemeEventArgs, external_scheme_args_order, put_Cancel,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2LaunchingExternalUriSchemeEventArgs, external_scheme_args_order, GetDeferral,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2ProcessFailedEventArgs, process_failed_args_order, get_ProcessFailedKind,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2ServerCertificateErrorDetectedEventArgs, server_certificate_error_args_order,
                           get_RequestUri, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2ServerCertificateErrorDetectedEventArgs, server_certificate_error_args_order,
                           put_Action, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2ScreenCaptureStartingEventArgs, screen_capture_args_order, put_Cancel,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2ScreenCaptureStartingEventArgs, screen_capture_args_order, GetDeferral,
                           iunknown_slots);
    // Public hosts that call them by number use 7, 5, 11 and 7.
    EXPECT_EQ(declared_slot(&webview2::ICoreWebView2PermissionRequestedEventArgs::put_State), 7u);
    EXPECT_EQ(declared_slot(&webview2::ICoreWebView2DownloadStartingEventArgs::put_Cancel), 5u);
    EXPECT_EQ(declared_slot(&webview2::ICoreWebView2ClientCertificateRequestedEventArgs::put_Cancel), 11u);
    EXPECT_EQ(declared_slot(&webview2::ICoreWebView2LaunchingExternalUriSchemeEventArgs::put_Cancel), 7u);
    EXPECT_EQ(declared_slot(&webview2::ICoreWebView2ServerCertificateErrorDetectedEventArgs::put_Action), 7u);
}

// The enum values the host passes or tells apart, by their numbers in WebView2.idl.
TEST(WebView2Layout, WebErrorStatusMatchesTheIdl) {
    EXPECT_EQ(static_cast<int>(webview2::WebErrorStatus::operation_canceled), 14);
    EXPECT_EQ(static_cast<int>(webview2::MoveFocusReason::programmatic), 0);
    EXPECT_EQ(static_cast<int>(webview2::ProcessFailedKind::render_process_exited), 1);
    EXPECT_EQ(static_cast<int>(webview2::ProcessFailedKind::frame_render_process_exited), 3);
    EXPECT_EQ(static_cast<int>(webview2::ProcessFailedKind::gpu_process_exited), 6);
    EXPECT_EQ(static_cast<int>(webview2::ProcessFailedKind::unknown_process_exited), 9);
    EXPECT_EQ(static_cast<int>(webview2::ScriptDialogKind::beforeunload), 3);
    EXPECT_EQ(static_cast<int>(webview2::PermissionKind::notifications), 4);
    EXPECT_EQ(static_cast<int>(webview2::PermissionState::deny), 2);
    EXPECT_EQ(static_cast<int>(webview2::ServerCertificateErrorAction::cancel), 1);
}

TEST(WebView2Layout, Handlers) {
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, handler_order, Invoke,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, handler_order, Invoke,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2WebMessageReceivedEventHandler, handler_order, Invoke, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2WebResourceRequestedEventHandler, handler_order, Invoke, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2NavigationCompletedEventHandler, handler_order, Invoke, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2NavigationStartingEventHandler, handler_order, Invoke, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2NewWindowRequestedEventHandler, handler_order, Invoke, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2ProcessFailedEventHandler, handler_order, Invoke, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2ScriptDialogOpeningEventHandler, handler_order, Invoke, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2PermissionRequestedEventHandler, handler_order, Invoke, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2DownloadStartingEventHandler, handler_order, Invoke, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2ClientCertificateRequestedEventHandler, handler_order, Invoke, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2BasicAuthenticationRequestedEventHandler, handler_order, Invoke,
                           iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2LaunchingExternalUriSchemeEventHandler, handler_order, Invoke, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2ScreenCaptureStartingEventHandler, handler_order, Invoke, iunknown_slots);
    EXPECT_DOCUMENTED_SLOT(ICoreWebView2ServerCertificateErrorDetectedEventHandler, handler_order, Invoke,
                           iunknown_slots);
}

// ---- IIDs ------------------------------------------------------------------

std::wstring iid_text(const IID& iid) {
    std::array<wchar_t, 39> text{};
    EXPECT_EQ(StringFromGUID2(iid, text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
    return text.data();
}

// Each brace-written IID against the uuid() text of WebView2.idl.
TEST(WebView2Layout, InterfaceIdsMatchTheIdl) {
    EXPECT_EQ(iid_text(webview2::ICoreWebView2::iid), L"{76ECEACB-0462-4D94-AC83-423A6793775E}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2Controller::iid), L"{4D00C0D1-9434-4EB6-8078-8697A560334F}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2Controller2::iid), L"{C979903E-D4CA-4228-92EB-47EE3FA96EAB}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2Environment::iid), L"{B96D755E-0319-4E92-A296-23436F46A1FC}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2Settings::iid), L"{E562E4F0-D7FA-43AC-8D71-C05150499F00}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2Settings2::iid), L"{EE9A0F68-F46C-4E32-AC23-EF8CAC224D2A}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2WebMessageReceivedEventArgs::iid),
              L"{0F99A40C-E962-4207-9E92-E3D542EFF849}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2WebResourceRequestedEventArgs::iid),
              L"{453E667F-12C7-49D4-BE6D-DDBE7956F57A}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2WebResourceRequest::iid), L"{97055CD4-512C-4264-8B5F-E3F446CEA6A5}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2WebResourceResponse::iid), L"{AAFCC94F-FA27-48FD-97DF-830EF75AAEC9}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::iid),
              L"{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::iid),
              L"{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2WebMessageReceivedEventHandler::iid),
              L"{57213F19-00E6-49FA-8E07-898EA01ECBD2}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2WebResourceRequestedEventHandler::iid),
              L"{AB00B74C-15F1-4646-80E8-E76341D25D71}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2NavigationCompletedEventArgs::iid),
              L"{30D68B7D-20D9-4752-A9CA-EC8448FBB5C1}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2NavigationCompletedEventArgs2::iid),
              L"{FDF8B738-EE1E-4DB2-A329-8D7D7B74D792}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2NavigationCompletedEventHandler::iid),
              L"{D33A35BF-1C49-4F98-93AB-006E0533FE1C}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2Controller3::iid), L"{F9614724-5D2B-41DC-AEF7-73D62B51543B}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2Controller4::iid), L"{97D418D5-A426-4E49-A151-E1A10F327D9E}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2NavigationStartingEventArgs::iid),
              L"{5B495469-E119-438A-9B18-7604F25F2E49}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2NavigationStartingEventHandler::iid),
              L"{9ADBE429-F36D-432B-9DDC-F8881FBD76E3}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2NewWindowRequestedEventArgs::iid),
              L"{34ACB11C-FC37-4418-9132-F9C21D1EAFB9}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2NewWindowRequestedEventHandler::iid),
              L"{D4C185FE-C81C-4989-97AF-2D3FA7AB5651}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2ProcessFailedEventArgs::iid), L"{8155A9A4-1474-4A86-8CAE-151B0FA6B8CA}");
    EXPECT_EQ(iid_text(webview2::ICoreWebView2ProcessFailedEventHandler::iid),
              L"{79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}");
}

// The later interfaces' IIDs against [tl] (and [h2] for the views').
TEST(WebView2Layout, LaterInterfaceIdsMatchTheTypeLibrary) {
    struct Known {
        IID iid;
        std::wstring_view text;
    };
    const auto known = std::to_array<Known>({
        {webview2::ICoreWebView2_2::iid, L"{9E8F0CF8-E670-4B5E-B2BC-73E061E3184C}"},
        {webview2::ICoreWebView2_3::iid, L"{A0D6DF20-3B92-416D-AA0C-437A9C727857}"},
        {webview2::ICoreWebView2_4::iid, L"{20D02D59-6DF2-42DC-BD06-F98A694B1302}"},
        {webview2::ICoreWebView2_5::iid, L"{BEDB11B8-D63C-11EB-B8BC-0242AC130003}"},
        {webview2::ICoreWebView2_6::iid, L"{499AADAC-D92C-4589-8A75-111BFC167795}"},
        {webview2::ICoreWebView2_7::iid, L"{79C24D83-09A3-45AE-9418-487F32A58740}"},
        {webview2::ICoreWebView2_8::iid, L"{E9632730-6E1E-43AB-B7B8-7B2C9E62E094}"},
        {webview2::ICoreWebView2_9::iid, L"{4D7B2EAB-9FDC-468D-B998-A9260B5ED651}"},
        {webview2::ICoreWebView2_10::iid, L"{B1690564-6F5A-4983-8E48-31D1143FECDB}"},
        {webview2::ICoreWebView2_11::iid, L"{0BE78E56-C193-4051-B943-23B460C08BDB}"},
        {webview2::ICoreWebView2_12::iid, L"{35D69927-BCFA-4566-9349-6B3E0D154CAC}"},
        {webview2::ICoreWebView2_13::iid, L"{F75F09A8-667E-4983-88D6-C8773F315E84}"},
        {webview2::ICoreWebView2_14::iid, L"{6DAA4F10-4A90-4753-8898-77C5DF534165}"},
        {webview2::ICoreWebView2_15::iid, L"{517B2D1D-7DAE-4A66-A4F4-10352FFB9518}"},
        {webview2::ICoreWebView2_16::iid, L"{0EB34DC9-9F91-41E1-8639-95CD5943906B}"},
        {webview2::ICoreWebView2_17::iid, L"{702E75D4-FD44-434D-9D70-1A68A6B1192A}"},
        {webview2::ICoreWebView2_18::iid, L"{7A626017-28BE-49B2-B865-3BA2B3522D90}"},
        {webview2::ICoreWebView2_19::iid, L"{6921F954-79B0-437F-A997-C85811897C68}"},
        {webview2::ICoreWebView2_20::iid, L"{B4BC1926-7305-11EE-B962-0242AC120002}"},
        {webview2::ICoreWebView2_21::iid, L"{C4980DEA-587B-43B9-8143-3EF3BF552D95}"},
        {webview2::ICoreWebView2_22::iid, L"{DB75DFC7-A857-4632-A398-6969DDE26C0A}"},
        {webview2::ICoreWebView2_23::iid, L"{508F0DB5-90C4-5872-90A7-267A91377502}"},
        {webview2::ICoreWebView2_24::iid, L"{39A7AD55-4287-5CC1-88A1-C6F458593824}"},
        {webview2::ICoreWebView2_25::iid, L"{B5A86092-DF50-5B4F-A17B-6C8F8B40B771}"},
        {webview2::ICoreWebView2_26::iid, L"{806268B8-F897-5685-88E5-C45FCA0B1A48}"},
        {webview2::ICoreWebView2_27::iid, L"{00FBE33B-8C07-517C-AA23-0DDD4B5F6FA0}"},
        {webview2::ICoreWebView2Settings3::iid, L"{FDB5AB74-AF33-4854-84F0-0A631DEB5EBA}"},
        {webview2::ICoreWebView2Settings4::iid, L"{CB56846C-4168-4D53-B04F-03B6D6796FF2}"},
        {webview2::ICoreWebView2Settings5::iid, L"{183E7052-1D03-43A0-AB99-98E043B66B39}"},
        {webview2::ICoreWebView2Settings6::iid, L"{11CB3ACD-9BC8-43B8-83BF-F40753714F87}"},
        {webview2::ICoreWebView2ScriptDialogOpeningEventHandler::iid, L"{EF381BF9-AFA8-4E37-91C4-8AC48524BDFB}"},
        {webview2::ICoreWebView2ScriptDialogOpeningEventArgs::iid, L"{7390BB70-ABE0-4843-9529-F143B31B03D6}"},
        {webview2::ICoreWebView2PermissionRequestedEventHandler::iid, L"{15E1C6A3-C72A-4DF3-91D7-D097FBEC6BFD}"},
        {webview2::ICoreWebView2PermissionRequestedEventArgs::iid, L"{973AE2EF-FF18-4894-8FB2-3C758F046810}"},
        {webview2::ICoreWebView2PermissionRequestedEventArgs2::iid, L"{74D7127F-9DE6-4200-8734-42D6FB4FF741}"},
        {webview2::ICoreWebView2PermissionRequestedEventArgs3::iid, L"{E61670BC-3DCE-4177-86D2-C629AE3CB6AC}"},
        {webview2::ICoreWebView2DownloadStartingEventHandler::iid, L"{EFEDC989-C396-41CA-83F7-07F845A55724}"},
        {webview2::ICoreWebView2DownloadStartingEventArgs::iid, L"{E99BBE21-43E9-4544-A732-282764EAFA60}"},
        {webview2::ICoreWebView2ClientCertificateRequestedEventHandler::iid, L"{D7175BA2-BCC3-11EB-8529-0242AC130003}"},
        {webview2::ICoreWebView2ClientCertificateRequestedEventArgs::iid, L"{BC59DB28-BCC3-11EB-8529-0242AC130003}"},
        {webview2::ICoreWebView2BasicAuthenticationRequestedEventHandler::iid,
         L"{58B4D6C2-18D4-497E-B39B-9A96533FA278}"},
        {webview2::ICoreWebView2BasicAuthenticationRequestedEventArgs::iid, L"{EF05516F-D897-4F9E-B672-D8E2307A3FB0}"},
        {webview2::ICoreWebView2ServerCertificateErrorDetectedEventHandler::iid,
         L"{969B3A26-D85E-4795-8199-FEF57344DA22}"},
        {webview2::ICoreWebView2ServerCertificateErrorDetectedEventArgs::iid,
         L"{012193ED-7C13-48FF-969D-A84C1F432A14}"},
        {webview2::ICoreWebView2LaunchingExternalUriSchemeEventHandler::iid, L"{74F712E0-8165-43A9-A13F-0CCE597E75DF}"},
        {webview2::ICoreWebView2LaunchingExternalUriSchemeEventArgs::iid, L"{07D1A6C3-7175-4BA1-9306-E593CA07E46C}"},
        {webview2::ICoreWebView2ScreenCaptureStartingEventHandler::iid, L"{E24FF05A-1DB5-59D9-89F3-3C864268DB4A}"},
        {webview2::ICoreWebView2ScreenCaptureStartingEventArgs::iid, L"{892C03FD-AEE3-5EBA-A1FA-6FD2F6484B2B}"},
    });
    for (const Known& entry : known) EXPECT_EQ(iid_text(entry.iid), entry.text);
}

// ---- The registry ----------------------------------------------------------

constexpr std::wstring_view user_runtime_key =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// HKCU's runtime key, made level by level; on destruction the levels it
// made are deleted again, deepest first.
class UserRuntimeKey {
public:
    UserRuntimeKey() {
        std::size_t end = 0;
        do {
            end = user_runtime_key.find(L'\\', end + 1);
            const std::wstring level(user_runtime_key.substr(0, end));
            HKEY key = nullptr;
            DWORD disposition = 0;
            if (RegCreateKeyExW(HKEY_CURRENT_USER, level.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                &disposition) != ERROR_SUCCESS) {
                ADD_FAILURE() << "could not create a registry key";
                return;
            }
            RegCloseKey(key);
            if (disposition == REG_CREATED_NEW_KEY) created_.push_back(level);
        } while (end != std::wstring_view::npos);
    }
    UserRuntimeKey(const UserRuntimeKey&) = delete;
    UserRuntimeKey& operator=(const UserRuntimeKey&) = delete;
    ~UserRuntimeKey() {
        for (auto level = created_.rbegin(); level != created_.rend(); ++level) {
            EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, level->c_str()), ERROR_SUCCESS);
        }
    }

    // Whether the runtime's own key was made here, and so is the test's to change.
    [[nodiscard]] bool is_new() const { return !created_.empty() && created_.back() == user_runtime_key; }

    void write_version(std::wstring_view version) const {
        const std::wstring key(user_runtime_key);
        const std::wstring value(version);
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"pv", REG_SZ, value.c_str(),
                                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

private:
    std::vector<std::wstring> created_;
};

bool user_runtime_key_exists() {
    HKEY key = nullptr;
    const std::wstring path(user_runtime_key);
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

class InstalledVersion : public testing::Test {
protected:
    void SetUp() override {
        // A machine with a runtime of its own keeps its registry untouched.
        if (installed_webview2_version() || user_runtime_key_exists()) {
            GTEST_SKIP() << "this machine has a WebView2 Runtime record of its own";
        }
        key_.emplace();
        ASSERT_TRUE(key_->is_new());
    }

    std::optional<UserRuntimeKey> key_;
};

TEST_F(InstalledVersion, IsReadFromTheUserKey) {
    key_->write_version(L"131.0.2903.70");
    EXPECT_EQ(installed_webview2_version(), std::optional<std::wstring>(L"131.0.2903.70"));
}

TEST_F(InstalledVersion, ZeroVersionCountsAsNotInstalled) {
    key_->write_version(L"0.0.0.0");
    EXPECT_EQ(installed_webview2_version(), std::nullopt);
}

TEST_F(InstalledVersion, EmptyVersionCountsAsNotInstalled) {
    key_->write_version(L"");
    EXPECT_EQ(installed_webview2_version(), std::nullopt);
}

TEST_F(InstalledVersion, LeavesNoKeyBehind) {
    key_->write_version(L"131.0.2903.70");
    key_.reset();
    EXPECT_FALSE(user_runtime_key_exists());
    EXPECT_EQ(installed_webview2_version(), std::nullopt);
}

TEST(RuntimeVersion, IsReadAsFourNumbers) {
    struct Case {
        std::wstring_view text;
        std::optional<RuntimeVersion> version;
    };
    const auto cases = std::to_array<Case>({
        {L"131.0.2903.70", RuntimeVersion{131, 0, 2903, 70}},
        {L"86.0.616.0", RuntimeVersion{86, 0, 616, 0}},
        {L"0.0.0.0", RuntimeVersion{0, 0, 0, 0}},
        {L"", std::nullopt},
        {L"131.0.2903", std::nullopt},
        {L"131.0.2903.70.1", std::nullopt},
        {L"131.0.2903.70 ", std::nullopt},
        {L"131..2903.70", std::nullopt},
        {L"131.0.-2903.70", std::nullopt},
        {L"99999999999.0.0.0", std::nullopt},
        {L"131.0.2903.70-beta", std::nullopt},
    });
    for (const Case& entry : cases) {
        EXPECT_EQ(parse_runtime_version(entry.text), entry.version) << narrow(entry.text);
    }
}

// ---- Creating without a runtime --------------------------------------------

TEST(WebView2Host, FailsToCreateWithoutARuntime) {
    if (webview2_runtime_available()) {
        GTEST_SKIP() << "this machine has a WebView2 Runtime";
    }
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    HWND parent = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 640, 480, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);

    WebViewOptions options;
    options.first_address = L"http://qv.localhost/index.html";
    options.local_origin = L"http://qv.localhost";
    const auto host = WebView2Host::create(parent, options, WebViewCallbacks{});
    ASSERT_FALSE(host.has_value());
    EXPECT_TRUE(host.error().description.starts_with("Could not find the WebView2 Runtime"))
        << host.error().description;

    DestroyWindow(parent);
    CoUninitialize();
}

}  // namespace
}  // namespace qv::win32
