#include "platform/gtk/overlay_window.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <utility>

#include "config/app_context.hpp"
#include "config/page_policy.hpp"
#include "platform/gtk/network_process_limit.hpp"
#include "platform/gtk/page_bridge.hpp"
#include "platform/gtk/page_policy.hpp"

namespace qv::gtk {
namespace {

GdkPixbuf* pixbuf_from(const RgbaImage& image) {
    GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                                  static_cast<int>(image.height), static_cast<int>(image.width * 4));
    g_bytes_unref(bytes);
    return pixbuf;
}

// Drops of files are the shell's own affair: the web view would otherwise
// leave the HUD page for the dropped file.
gboolean refuse_drop(GtkWidget*, GdkDragContext* drag, gint, gint, guint time, gpointer) {
    gtk_drag_finish(drag, FALSE, FALSE, time);
    return TRUE;
}

// A web process that ends leaves its last frame in the view: a HUD that no
// longer changes. Hidden, the view draws nothing and the game shows through;
// the program does not load the page again.
void clear_ended_view(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
    gtk_widget_hide(GTK_WIDGET(view));
}

void answer_local_request(WebKitURISchemeRequest* request, gpointer assets) {
    const LocalResponse answer =
        qv::answer_local_request(*static_cast<const AssetTable*>(assets), webkit_uri_scheme_request_get_path(request));
    GBytes* body = g_bytes_new(answer.body.data(), answer.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
    webkit_uri_scheme_response_set_content_type(response, std::string(answer.content_type).c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(body);
}

void apply_size_limits(GtkWindow* top, const WindowSettings& settings) {
    if (!settings.min_size && !settings.max_size) return;
    GdkGeometry hints{};
    int mask = 0;
    if (settings.min_size) {
        hints.min_width = static_cast<int>(settings.min_size->width);
        hints.min_height = static_cast<int>(settings.min_size->height);
        mask |= GDK_HINT_MIN_SIZE;
    }
    if (settings.max_size) {
        hints.max_width = static_cast<int>(settings.max_size->width);
        hints.max_height = static_cast<int>(settings.max_size->height);
        mask |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(top, nullptr, &hints, static_cast<GdkWindowHints>(mask));
}

// The window's own settings, before it is shown: what the window manager
// reads at the first map.
void apply_window_settings(GtkWindow* top, const WindowSettings& settings, const AppContext& context) {
    GtkWidget* window = GTK_WIDGET(top);
    gtk_window_set_title(top, settings.title.c_str());
    if (settings.transparent) {
        // An RGBA visual lets the compositor show what lies beneath where
        // the page draws nothing.
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
            gtk_widget_set_visual(window, visual);
        }
        gtk_widget_set_app_paintable(window, TRUE);
    }
    gtk_window_set_decorated(top, settings.decorations);  // undecorated X11 windows draw no shadow
    gtk_window_set_keep_above(top, settings.always_on_top);
    gtk_window_set_keep_below(top, settings.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(top, !settings.taskbar_button);
    gtk_window_set_focus_on_map(top, settings.focused_at_creation);
    gtk_window_set_accept_focus(top, settings.focusable);
    gtk_window_set_resizable(top, settings.resizable);
    gtk_window_set_deletable(top, settings.closable);
    if (settings.on_all_workspaces) gtk_window_stick(top);
    if (settings.centred) gtk_window_set_position(top, GTK_WIN_POS_CENTER);
    if (settings.position) {
        gtk_window_move(top, static_cast<int>(settings.position->x), static_cast<int>(settings.position->y));
    }
    if (settings.size) {
        gtk_window_set_default_size(top, static_cast<int>(settings.size->width),
                                    static_cast<int>(settings.size->height));
    }
    apply_size_limits(top, settings);
    if (settings.theme) {
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", *settings.theme == Theme::dark,
                     nullptr);
    }
    if (context.default_window_icon) {
        GdkPixbuf* icon = pixbuf_from(*context.default_window_icon);
        gtk_window_set_icon(top, icon);
        g_object_unref(icon);
    }
}

// Once a page is committed, the network process that fetched it runs. The
// page loses what that process held for it when it ends, and ends too: the
// view clears as for any ended process of the page's.
void bound_network_process(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const std::shared_ptr<GWeakRef> held_view(new GWeakRef, [](GWeakRef* weak) {
        g_weak_ref_clear(weak);
        delete weak;
    });
    g_weak_ref_init(held_view.get(), view);
    const auto end_page = [held_view] {
        if (auto* still = static_cast<WebKitWebView*>(g_weak_ref_get(held_view.get()))) {
            webkit_web_view_terminate_web_process(still);
            g_object_unref(still);
        }
    };
    constexpr std::size_t mib = std::size_t{1} << 20;
    if (const Status bounded = limit_network_process_memory(page_memory_ceiling_mib * mib, end_page); !bounded) {
        std::fprintf(stderr, "quorvane-overlay: the network process's memory is not bounded: %s\n",
                     bounded.error().description.c_str());
    }
}

// The web view with its settings and the handlers that keep WebKit's own
// pages and dropped files off the HUD.
WebKitWebView* make_web_view(const WindowSettings& settings, WebKitWebContext* web_context,
                             WebKitUserContentManager* content) {
    WebKitSettings* web_settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(web_settings, settings.page_scripts);
    // A full-screen element would be drawn over a black backdrop across the
    // whole view: the page asks, and is refused.
    webkit_settings_set_enable_fullscreen(web_settings, answer_to(PageRequest::fullscreen) != PageAnswer::refuse);
    if (settings.developer_tools) webkit_settings_set_enable_developer_extras(web_settings, *settings.developer_tools);
    if (settings.user_agent) webkit_settings_set_user_agent(web_settings, settings.user_agent->c_str());
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                              content, "settings", web_settings, nullptr));
    g_object_unref(web_settings);

    if (settings.transparent || settings.background_colour) {
        const Rgba colour = settings.background_colour.value_or(Rgba{0, 0, 0, 0});
        const GdkRGBA background{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, colour.alpha / 255.0};
        webkit_web_view_set_background_color(view, &background);
    }
    if (settings.handles_file_drops) g_signal_connect(view, "drag-drop", G_CALLBACK(refuse_drop), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(clear_ended_view), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(bound_network_process), nullptr);
    attach_page_policy(view);
    return view;
}

// The web process ends itself past the page's memory ceiling: a module of
// ours that WebKit loads into it, from lib/quorvane-overlay beside the
// program's bin folder.
Status attach_memory_ceiling(WebKitWebContext* web_context) {
    gchar* executable = g_file_read_link("/proc/self/exe", nullptr);
    if (executable == nullptr) return failure("cannot find the program's own folder");
    gchar* program_folder = g_path_get_dirname(executable);
    g_free(executable);
    gchar* folder = g_build_filename(program_folder, QV_WEB_PROCESS_FOLDER, nullptr);
    g_free(program_folder);
    gchar* module = g_build_filename(folder, "memory-ceiling.so", nullptr);
    const std::string module_path(module);
    g_free(module);
    if (!g_file_test(module_path.c_str(), G_FILE_TEST_IS_REGULAR)) {
        g_free(folder);
        return failure("the web process's memory ceiling is not installed: " + module_path);
    }
    webkit_web_context_set_web_extensions_directory(web_context, folder);
    g_free(folder);
    webkit_web_context_set_web_extensions_initialization_user_data(web_context,
                                                                   g_variant_new_uint32(page_memory_ceiling_mib));
    return {};
}

}  // namespace

Result<WebKitWebContext*> make_web_context(const WindowSettings& settings, const AppContext& context) {
    // The web process that renders the remote page runs in bubblewrap's
    // sandbox, its D-Bus through xdg-dbus-proxy; without them WebKit would
    // leave the view blank.
    for (const char* needed : {"bwrap", "xdg-dbus-proxy"}) {
        gchar* found = g_find_program_in_path(needed);
        g_free(found);
        if (found == nullptr) {
            return failure(std::string("the web view's sandbox needs ") + needed + ", which is not installed");
        }
    }
    WebKitWebsiteDataManager* data = nullptr;
    if (settings.private_browsing) {
        data = webkit_website_data_manager_new_ephemeral();
    } else {
        // Site data persists between runs, in the folders of our identifier.
        const std::string identifier(context.identity.identifier);
        gchar* data_dir = settings.web_view_data_folder
                              ? g_strdup(settings.web_view_data_folder->c_str())
                              : g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr);
        gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr);
        data = webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory", cache_dir,
                                               nullptr);
        g_free(cache_dir);
        g_free(data_dir);
    }
    if (settings.proxy) {
        WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(settings.proxy->c_str(), nullptr);
        webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
        webkit_network_proxy_settings_free(proxy);
    }
    WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_set_sandbox_enabled(web_context, TRUE);
    if (auto status = attach_memory_ceiling(web_context); !status) {
        g_object_unref(web_context);
        return std::unexpected(status.error());
    }
    attach_download_policy(web_context);
    webkit_web_context_register_uri_scheme(web_context, local_scheme, answer_local_request,
                                           const_cast<AssetTable*>(context.assets), nullptr);
    return web_context;
}

OverlayWindow::OverlayWindow(std::string label, const AppContext& context,
                             std::function<void(OverlayWindow*)> on_destroyed)
    : label_(std::move(label)), context_(context), on_destroyed_(std::move(on_destroyed)) {}

Result<std::unique_ptr<OverlayWindow>> OverlayWindow::create(const WindowSettings& settings, const AppContext& context,
                                                             WebKitWebContext* web_context, DisplayServer& display,
                                                             std::function<void(OverlayWindow*)> on_destroyed) {
    std::unique_ptr<OverlayWindow> self(new OverlayWindow(settings.label, context, std::move(on_destroyed)));
    self->above_all_ = settings.always_on_top;
    GtkWidget* window = gtk_window_new(display.window_type(settings));
    if (window == nullptr) return failure("GTK could not create the window \"" + settings.label + "\"");
    self->window_ = window;
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), self.get());
    GtkWindow* top = GTK_WINDOW(window);
    apply_window_settings(top, settings, context);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    self->web_view_ = make_web_view(settings, web_context, content);
    attach_page_bridge(*self, content);
    g_object_unref(content);

    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(self->web_view_));
    self->surface_ = display.attach_surface(top, settings);
    gtk_window_set_focus(top, GTK_WIDGET(self->web_view_));
    const std::string first_address = settings.first_address ? std::string(settings.first_address->buffer())
                                                             : std::string(local_scheme) + "://localhost/index.html";
    webkit_web_view_load_uri(self->web_view_, first_address.c_str());

    if (settings.visible) gtk_widget_show_all(window);
    if (settings.maximised) gtk_window_maximize(top);
    if (settings.full_screen) gtk_window_fullscreen(top);
    return self;
}

OverlayWindow::~OverlayWindow() { release(); }

void OverlayWindow::on_destroy(GtkWidget*, OverlayWindow* self) {
    self->surface_.reset();
    self->window_ = nullptr;
    self->web_view_ = nullptr;
    if (self->on_destroyed_) self->on_destroyed_(self);
}

void OverlayWindow::release() {
    if (window_ == nullptr) return;
    on_destroyed_ = nullptr;  // a release is no close: nobody is told
    // A page whose script never yields would keep its web process, and the
    // memory and the core it holds, for seconds after the program's end.
    if (web_view_ != nullptr) webkit_web_view_terminate_web_process(web_view_);
    gtk_widget_hide(window_);
    gtk_widget_destroy(window_);
}

Status OverlayWindow::set_cursor_pass_through(bool on) {
    if (window_ == nullptr) return failure("the window is gone");
    return surface_->set_click_through(on);
}

Status OverlayWindow::set_always_on_top(bool on) {
    if (window_ == nullptr) return failure("the window is gone");
    return surface_->set_always_on_top(on);
}

Status OverlayWindow::focus() {
    if (window_ == nullptr) return failure("the window is gone");
    return surface_->take_keyboard();
}

Status OverlayWindow::give_back_focus() {
    if (window_ == nullptr) return failure("the window is gone");
    if (web_view_ != nullptr) close_engine_popups(web_view_);
    return surface_->give_back_keyboard();
}

Status OverlayWindow::set_position(PhysicalPosition position) {
    if (window_ == nullptr) return failure("the window is gone");
    const int scale = gdk_scale();
    return surface_->move_to(position.x / scale, position.y / scale);
}

Status OverlayWindow::set_size(PhysicalSize size) {
    if (window_ == nullptr) return failure("the window is gone");
    const auto logical = [scale = gdk_scale()](std::uint32_t physical) {
        return std::max(1, static_cast<int>(physical) / scale);
    };
    gtk_window_resize(gtk_window(), logical(size.width), logical(size.height));
    return {};
}

}  // namespace qv::gtk
