#include "platform/win32/webview2.hpp"

#include <objbase.h>
#include <shlwapi.h>

#include <array>
#include <climits>
#include <utility>

#include "platform/win32/com_objects.hpp"
#include "platform/win32/navigation_end.hpp"
#include "platform/win32/text.hpp"
#include "platform/win32/webview2_com.hpp"
#include "platform/win32/webview2_runtime.hpp"

namespace qv::win32 {

using webview2::Color;
using webview2::EventRegistrationToken;
using webview2::ICoreWebView2;
using webview2::ICoreWebView2Controller;
using webview2::ICoreWebView2Controller2;
using webview2::ICoreWebView2Controller4;
using webview2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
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
    struct Subscription {
        std::optional<EventRegistrationToken> State::*token;
        HRESULT (STDMETHODCALLTYPE ICoreWebView2::*remove)(EventRegistrationToken);
    };
    constexpr std::array subscriptions{
        Subscription{&State::web_resource_requested, &ICoreWebView2::remove_WebResourceRequested},
        Subscription{&State::web_message_received, &ICoreWebView2::remove_WebMessageReceived},
        Subscription{&State::navigation_completed, &ICoreWebView2::remove_NavigationCompleted},
        Subscription{&State::navigation_starting, &ICoreWebView2::remove_NavigationStarting},
        Subscription{&State::new_window_requested, &ICoreWebView2::remove_NewWindowRequested},
        Subscription{&State::process_failed, &ICoreWebView2::remove_ProcessFailed},
    };
    // Removed first, so that no event reaches the state while it goes.
    for (const Subscription& subscription : subscriptions) {
        const std::optional<EventRegistrationToken>& token = (*state_).*subscription.token;
        // dropped: closing follows, which ends the events as well
        if (token) static_cast<void>((state_->webview.get()->*subscription.remove)(*token));
    }
    if (state_->controller) {
        // dropped: the references are released all the same
        static_cast<void>(state_->controller->Close());
    }
}

}  // namespace qv::win32
