#include "platform/win32/webview2.hpp"

#include <objbase.h>
#include <shlwapi.h>

#include <array>
#include <climits>
#include <functional>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

#include "config/page_policy.hpp"
#include "platform/win32/com_objects.hpp"
#include "platform/win32/navigation_end.hpp"
#include "platform/win32/page_requests.hpp"
#include "platform/win32/text.hpp"
#include "platform/win32/webview2_com.hpp"
#include "platform/win32/webview2_runtime.hpp"

namespace qv::win32 {

using webview2::Color;
using webview2::EventRegistrationToken;
using webview2::ICoreWebView2;
using webview2::ICoreWebView2_10;
using webview2::ICoreWebView2_14;
using webview2::ICoreWebView2_18;
using webview2::ICoreWebView2_27;
using webview2::ICoreWebView2Controller;
using webview2::ICoreWebView2Controller2;
using webview2::ICoreWebView2Controller4;
using webview2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
using webview2::ICoreWebView2Environment;
using webview2::ICoreWebView2NavigationCompletedEventArgs;
using webview2::ICoreWebView2NavigationCompletedEventArgs2;
using webview2::ICoreWebView2NavigationStartingEventArgs;
using webview2::ICoreWebView2ProcessFailedEventArgs;
using webview2::ICoreWebView2Settings;
using webview2::ICoreWebView2Settings2;
using webview2::ICoreWebView2Settings3;
using webview2::ICoreWebView2Settings5;
using webview2::ICoreWebView2Settings6;
using webview2::ICoreWebView2WebMessageReceivedEventArgs;
using webview2::ICoreWebView2WebResourceRequest;
using webview2::ICoreWebView2WebResourceRequestedEventArgs;
using webview2::ICoreWebView2WebResourceResponse;
using webview2::MoveFocusReason;
using webview2::ProcessFailedKind;
using webview2::WebResourceContext;

namespace {

using ControllerCreation = Creation<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, ICoreWebView2Controller>;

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
    // The same view as ICoreWebView2_10 (runtime 1.0.1150, older than the
    // program needs) and ICoreWebView2_14, _18 and _27 (1.0.1245, 1.0.1823
    // and 1.0.2903, which it may lack).
    ComRef<ICoreWebView2_10> webview10;
    ComRef<ICoreWebView2_14> webview14;
    ComRef<ICoreWebView2_18> webview18;
    ComRef<ICoreWebView2_27> webview27;
    ComRef<ICoreWebView2Settings> settings;
    // Whether the navigation under way, or the document it led to, is local
    // content: the one kind of page that hears from the host.
    bool local_content = false;
    // The view's first navigation is the program's own (its Navigate, before
    // any page exists); every later one starts in a page.
    bool first_navigation_started = false;
    // Until the program's navigation has settled (the HUD page, through the
    // local start page when that comes first), a failed load hides the view.
    bool programs_navigation_under_way = true;
    // What ends each subscription, run by the destructor, newest first.
    std::vector<std::function<void()>> unsubscribe;
};

namespace {

Status fill_parent(WebView2Host::State& state) {
    RECT client{};
    if (!GetClientRect(state.parent, &client)) return failure("GetClientRect failed: " + last_error_text());
    return checked(state.controller->put_Bounds(client), "put_Bounds");
}

Status apply_controller_settings(WebView2Host::State& state, const WebViewOptions& options) {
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
    return checked((*controller4)->put_AllowExternalDrop(FALSE), "put_AllowExternalDrop");
}

BOOL as_bool(bool on) { return on ? TRUE : FALSE; }

Status apply_view_switches(const ComRef<ICoreWebView2Settings>& settings, const WebViewOptions& options) {
    struct Switch {
        std::string_view name;
        decltype(&ICoreWebView2Settings::put_IsZoomControlEnabled) put;
        bool on;
    };
    const EngineFurniture& furniture = page_engine_furniture;
    const std::array switches = {
        Switch{"put_IsZoomControlEnabled", &ICoreWebView2Settings::put_IsZoomControlEnabled, options.zoom_control},
        Switch{"put_IsScriptEnabled", &ICoreWebView2Settings::put_IsScriptEnabled, options.scripts},
        Switch{"put_AreDevToolsEnabled", &ICoreWebView2Settings::put_AreDevToolsEnabled, options.developer_tools},
        // Each navigation turns web messages on for local content only, as it starts.
        Switch{"put_IsWebMessageEnabled", &ICoreWebView2Settings::put_IsWebMessageEnabled, false},
        // A page that cannot be loaded leaves the view blank, never with the runtime's error page.
        Switch{"put_IsBuiltInErrorPageEnabled", &ICoreWebView2Settings::put_IsBuiltInErrorPageEnabled, false},
        // With the runtime's dialogs off, each dialog comes to the host as ScriptDialogOpening.
        Switch{"put_AreDefaultScriptDialogsEnabled", &ICoreWebView2Settings::put_AreDefaultScriptDialogsEnabled,
               furniture.script_dialogs},
        Switch{"put_IsStatusBarEnabled", &ICoreWebView2Settings::put_IsStatusBarEnabled, furniture.status_bar},
        Switch{"put_AreDefaultContextMenusEnabled", &ICoreWebView2Settings::put_AreDefaultContextMenusEnabled,
               furniture.context_menu},
    };
    for (const Switch& setting : switches) {
        if (auto status = checked((settings.get()->*setting.put)(as_bool(setting.on)), setting.name); !status) {
            return status;
        }
    }
    return {};
}

// One switch of a later settings interface. Each of them is older than the
// runtime the program needs, so one that a runtime lacks leaves that piece
// of furniture as the runtime has it, and the program goes on.
template <class Settings>
Status apply_later_switch(const ComRef<ICoreWebView2Settings>& settings,
                          HRESULT (STDMETHODCALLTYPE Settings::*put)(BOOL), std::string_view name, bool on) {
    ComRef<Settings> later;
    // dropped: a runtime without the interface keeps its default
    if (FAILED(settings->QueryInterface(Settings::iid, reinterpret_cast<void**>(later.put())))) return {};
    return checked((later.get()->*put)(as_bool(on)), name);
}

Status apply_settings(WebView2Host::State& state, const WebViewOptions& options) {
    if (auto status = apply_controller_settings(state, options); !status) return status;
    if (auto status = checked(state.webview->get_Settings(state.settings.put()), "get_Settings"); !status) {
        return status;
    }
    const ComRef<ICoreWebView2Settings>& settings = state.settings;
    if (auto status = apply_view_switches(settings, options); !status) return status;
    const EngineFurniture& furniture = page_engine_furniture;
    // Reload, print, find, zoom and the like: the keys still reach the page.
    if (auto status = apply_later_switch(settings, &ICoreWebView2Settings3::put_AreBrowserAcceleratorKeysEnabled,
                                         "put_AreBrowserAcceleratorKeysEnabled", furniture.accelerator_keys);
        !status) {
        return status;
    }
    if (auto status = apply_later_switch(settings, &ICoreWebView2Settings5::put_IsPinchZoomEnabled,
                                         "put_IsPinchZoomEnabled", furniture.pinch_zoom);
        !status) {
        return status;
    }
    if (auto status = apply_later_switch(settings, &ICoreWebView2Settings6::put_IsSwipeNavigationEnabled,
                                         "put_IsSwipeNavigationEnabled", furniture.swipe_navigation);
        !status) {
        return status;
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
// loads next. The program does not load the page again. Only the program's
// own navigation decides that: one the page started itself (a link, an
// external scheme, a download) that fails leaves the view as it is.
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
    const bool started_by_the_program = state.programs_navigation_under_way;
    if (started_by_the_program && settles_the_programs_navigation(end, state.local_content)) {
        state.programs_navigation_under_way = false;
    }
    if (!load_failure_clears_view(started_by_the_program) || !hides_the_view(end)) return S_OK;
    return state.controller->put_IsVisible(FALSE);
}

// Which document of the view a navigation would replace.
enum class NavigatedDocument : unsigned char { top, frame };

// A navigation the page starts, of its own document or of a frame in it, goes
// only where the policy lets it; refused, it leaves that document as it is.
// Web messages reach the host only while local content is shown: the runtime
// is told as each navigation of the top document starts, before any of the
// new document's script can run. A frame's document decides neither that nor
// which navigation was the program's own.
HRESULT answer_navigation_start(WebView2Host::State& state, ICoreWebView2NavigationStartingEventArgs* args,
                                NavigatedDocument document) {
    CoTaskString uri;
    if (const HRESULT result = args->get_Uri(uri.put()); FAILED(result)) return result;
    const bool programs_own =
        document == NavigatedDocument::top && !std::exchange(state.first_navigation_started, true);
    if (!programs_own && !page_may_navigate_to(narrow(uri.view()))) return args->put_Cancel(TRUE);
    if (document == NavigatedDocument::frame) return S_OK;
    state.local_content = local_path(uri.view(), state.local_origin).has_value();
    return state.settings->put_IsWebMessageEnabled(as_bool(state.local_content));
}

// The end of the browser process or of the main frame's renderer leaves the
// view without its page: it is hidden for the rest of the run, so that the
// game shows through with no HUD, and the program goes on. The runtime brings
// the other processes back by itself, and an unresponsive page may recover.
HRESULT answer_process_failure(WebView2Host::State& state, ICoreWebView2ProcessFailedEventArgs* args) {
    ProcessFailedKind kind{};
    if (const HRESULT result = args->get_ProcessFailedKind(&kind); FAILED(result)) return result;
    if (!process_end_clears_view(process_end_of(kind))) return S_OK;
    return state.controller->put_IsVisible(FALSE);
}

// The arguments an event's handler is given.
template <class Handler, class Arguments>
Arguments* arguments_of(HRESULT (STDMETHODCALLTYPE Handler::*invoke)(ICoreWebView2*, Arguments*));

// Registers `react` for one event of `source` through `add`; the destructor
// ends the subscription through `remove`.
template <class Source, class Owner, class Handler, class Reaction>
Status listen(WebView2Host::State& state, const ComRef<Source>& source,
              HRESULT (STDMETHODCALLTYPE Owner::*add)(Handler*, EventRegistrationToken*),
              HRESULT (STDMETHODCALLTYPE Owner::*remove)(EventRegistrationToken), std::string_view name,
              Reaction react) {
    using Arguments = std::remove_pointer_t<decltype(arguments_of(&Handler::Invoke))>;
    const auto handler = make_event_handler<Handler, Arguments>(std::move(react));
    EventRegistrationToken token{};
    Owner* const owner = source.get();
    if (auto status = checked((owner->*add)(handler.get(), &token), name); !status) return status;
    // The state holds `source` until after the destructor has run this.
    state.unsubscribe.emplace_back([owner, remove, token] {
        (void)(owner->*remove)(token);  // dropped: closing follows, which ends the events as well
    });
    return {};
}

// The handlers reach the state through a plain pointer: the destructor ends
// the subscriptions before the state goes.
Status listen_to_navigation(WebView2Host::State& state) {
    const std::wstring filter = state.local_origin + L"/*";
    if (auto status = checked(state.webview->AddWebResourceRequestedFilter(filter.c_str(), WebResourceContext::all),
                              "AddWebResourceRequestedFilter");
        !status) {
        return status;
    }
    WebView2Host::State* const host = &state;
    const ComRef<ICoreWebView2>& view = state.webview;
    if (auto status = listen(state, view, &ICoreWebView2::add_WebResourceRequested,
                             &ICoreWebView2::remove_WebResourceRequested, "add_WebResourceRequested",
                             [host](ICoreWebView2*, auto* args) { return answer_web_resource(*host, args); });
        !status) {
        return status;
    }
    if (auto status =
            listen(state, view, &ICoreWebView2::add_WebMessageReceived, &ICoreWebView2::remove_WebMessageReceived,
                   "add_WebMessageReceived",
                   [host](ICoreWebView2* sender, auto* args) { return answer_web_message(*host, sender, args); });
        !status) {
        return status;
    }
    if (auto status = listen(state, view, &ICoreWebView2::add_NavigationCompleted,
                             &ICoreWebView2::remove_NavigationCompleted, "add_NavigationCompleted",
                             [host](ICoreWebView2*, auto* args) { return answer_navigation_end(*host, args); });
        !status) {
        return status;
    }
    if (auto status = listen(state, view, &ICoreWebView2::add_NavigationStarting,
                             &ICoreWebView2::remove_NavigationStarting, "add_NavigationStarting",
                             [host](ICoreWebView2*, auto* args) {
                                 return answer_navigation_start(*host, args, NavigatedDocument::top);
                             });
        !status) {
        return status;
    }
    // An iframe's navigations come only here, never to NavigationStarting.
    if (auto status = listen(state, view, &ICoreWebView2::add_FrameNavigationStarting,
                             &ICoreWebView2::remove_FrameNavigationStarting, "add_FrameNavigationStarting",
                             [host](ICoreWebView2*, auto* args) {
                                 return answer_navigation_start(*host, args, NavigatedDocument::frame);
                             });
        !status) {
        return status;
    }
    return listen(state, view, &ICoreWebView2::add_ProcessFailed, &ICoreWebView2::remove_ProcessFailed,
                  "add_ProcessFailed",
                  [host](ICoreWebView2*, auto* args) { return answer_process_failure(*host, args); });
}

// Downloads, client certificates and HTTP authentication, on the view's
// ICoreWebView2_4, _5 and _10; certificates it cannot trust on its _14;
// other programs' schemes on its _18; screen capture on its _27.
Status listen_to_later_requests(WebView2Host::State& state) {
    const ComRef<ICoreWebView2_10>& view10 = state.webview10;
    if (auto status =
            listen(state, view10, &ICoreWebView2_10::add_DownloadStarting, &ICoreWebView2_10::remove_DownloadStarting,
                   "add_DownloadStarting", [](ICoreWebView2*, auto* args) { return answer_download(args); });
        !status) {
        return status;
    }
    if (auto status = listen(state, view10, &ICoreWebView2_10::add_ClientCertificateRequested,
                             &ICoreWebView2_10::remove_ClientCertificateRequested, "add_ClientCertificateRequested",
                             [](ICoreWebView2*, auto* args) { return answer_client_certificate_request(args); });
        !status) {
        return status;
    }
    if (auto status = listen(state, view10, &ICoreWebView2_10::add_BasicAuthenticationRequested,
                             &ICoreWebView2_10::remove_BasicAuthenticationRequested, "add_BasicAuthenticationRequested",
                             [](ICoreWebView2*, auto* args) { return answer_basic_authentication(args); });
        !status) {
        return status;
    }
    // dropped: a runtime before 1.0.1245 has no such event, and shows its
    // warning page for a certificate it cannot trust
    if (SUCCEEDED(
            state.webview->QueryInterface(ICoreWebView2_14::iid, reinterpret_cast<void**>(state.webview14.put())))) {
        if (auto status =
                listen(state, state.webview14, &ICoreWebView2_14::add_ServerCertificateErrorDetected,
                       &ICoreWebView2_14::remove_ServerCertificateErrorDetected, "add_ServerCertificateErrorDetected",
                       [](ICoreWebView2*, auto* args) { return answer_server_certificate_error(args); });
            !status) {
            return status;
        }
    }
    // dropped: a runtime before 1.0.1823 has no such event, and asks the
    // player itself before a frame's link starts another program
    if (SUCCEEDED(
            state.webview->QueryInterface(ICoreWebView2_18::iid, reinterpret_cast<void**>(state.webview18.put())))) {
        if (auto status = listen(state, state.webview18, &ICoreWebView2_18::add_LaunchingExternalUriScheme,
                                 &ICoreWebView2_18::remove_LaunchingExternalUriScheme, "add_LaunchingExternalUriScheme",
                                 [](ICoreWebView2*, auto* args) { return answer_external_scheme(args); });
            !status) {
            return status;
        }
    }
    // dropped: a runtime before 1.0.2903 has no such event, and shows its
    // screen picker for getDisplayMedia(). The view hears its frames'
    // requests too, after their own handlers, of which the host has none.
    if (FAILED(state.webview->QueryInterface(ICoreWebView2_27::iid, reinterpret_cast<void**>(state.webview27.put())))) {
        return {};
    }
    return listen(state, state.webview27, &ICoreWebView2_27::add_ScreenCaptureStarting,
                  &ICoreWebView2_27::remove_ScreenCaptureStarting, "add_ScreenCaptureStarting",
                  [](ICoreWebView2*, auto* args) { return answer_screen_capture(args); });
}

// What the page asks of the runtime beside its navigations, each answered by
// the policy. ContainsFullScreenElementChanged is not listened to: the
// runtime then leaves the window as it is, and a page's full-screen element
// only fills the view, which fills the monitor already.
Status listen_to_page_requests(WebView2Host::State& state) {
    const ComRef<ICoreWebView2>& view = state.webview;
    if (auto status =
            listen(state, view, &ICoreWebView2::add_NewWindowRequested, &ICoreWebView2::remove_NewWindowRequested,
                   "add_NewWindowRequested", [](ICoreWebView2*, auto* args) { return answer_new_window(args); });
        !status) {
        return status;
    }
    if (auto status =
            listen(state, view, &ICoreWebView2::add_ScriptDialogOpening, &ICoreWebView2::remove_ScriptDialogOpening,
                   "add_ScriptDialogOpening", [](ICoreWebView2*, auto* args) { return answer_script_dialog(args); });
        !status) {
        return status;
    }
    if (auto status = listen(state, view, &ICoreWebView2::add_PermissionRequested,
                             &ICoreWebView2::remove_PermissionRequested, "add_PermissionRequested",
                             [](ICoreWebView2*, auto* args) { return answer_permission_request(args); });
        !status) {
        return status;
    }
    auto view10 = query_interface<ICoreWebView2_10>(view, "ICoreWebView2_10");
    if (!view10) return std::unexpected(view10.error());
    state.webview10 = std::move(*view10);
    return listen_to_later_requests(state);
}

}  // namespace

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

    // The runtime paints white until put_DefaultBackgroundColor takes
    // effect; the color its browser process reads from the environment as it
    // starts is there from the first frame. It replaces any the player's
    // environment carries, which could make the page an opaque sheet over the
    // game.
    if (options.transparent) {
        // dropped: the view is still made transparent, after a white first frame
        (void)SetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", L"0");
    }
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
    if (auto status = listen_to_navigation(state); !status) return std::unexpected(status.error());
    if (auto status = listen_to_page_requests(state); !status) return std::unexpected(status.error());
    if (auto status = fill_parent(state); !status) return std::unexpected(status.error());
    if (auto status = checked(state.controller->put_IsVisible(TRUE), "put_IsVisible"); !status) {
        return std::unexpected(status.error());
    }
    // Queued before the first navigation, so that every document the view
    // ever shows runs it first.
    if (auto status =
            checked(state.webview->AddScriptToExecuteOnDocumentCreated(document_start_script().c_str(), nullptr),
                    "AddScriptToExecuteOnDocumentCreated");
        !status) {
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

std::optional<DWORD> WebView2Host::browser_process_id() const {
    UINT32 id = 0;
    if (!state_->webview || FAILED(state_->webview->get_BrowserProcessId(&id)) || id == 0) return std::nullopt;
    return static_cast<DWORD>(id);
}

WebView2Host::~WebView2Host() {
    // Ended first, so that no event reaches the state while it goes.
    for (const std::function<void()>& end_subscription : std::views::reverse(state_->unsubscribe)) end_subscription();
    if (state_->controller) {
        // dropped: the references are released all the same
        static_cast<void>(state_->controller->Close());
    }
}

}  // namespace qv::win32
