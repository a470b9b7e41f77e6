#include "platform/gtk/gtk_shell.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "config/app_context.hpp"
#include "platform/gtk/icon.hpp"

namespace qv::gtk {
namespace {

[[noreturn]] void fail_fast() { std::abort(); }

}  // namespace

class GtkTrayIcon final : public ShellTrayIcon {
public:
    using ShellTrayIcon::ShellTrayIcon;

    Status set_tooltip(std::string_view text) override { return item_->set_tooltip(text); }
    void attach(std::unique_ptr<SniTray> item) { item_ = std::move(item); }

private:
    std::unique_ptr<SniTray> item_;
};

GtkShell::GtkShell(std::function<void(WebKitWebContext*)> prepare_web_context)
    : ShellBase([this] { g_main_loop_quit(loop_); }), prepare_web_context_(std::move(prepare_web_context)) {}

GtkShell::~GtkShell() {
    for (const guint source : signal_sources_) g_source_remove(source);
    // The screen is the display's and outlives the shell.
    if (GdkScreen* screen = gdk_screen_get_default()) {
        for (const gulong handler : screen_handlers_) g_signal_handler_disconnect(screen, handler);
    }
    if (web_context_ != nullptr) g_object_unref(web_context_);
    if (loop_ != nullptr) g_main_loop_unref(loop_);
}

void GtkShell::write_error_report(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

std::optional<RgbaImage> GtkShell::load_default_window_icon() { return load_embedded_window_icon(); }

Status GtkShell::build(const AppContext& context, ShortcutHandler on_shortcut) {
    take(context, std::move(on_shortcut));

    // WebKit's memory-pressure monitor wakes the UI process every 1 to 5 s to
    // read /proc/meminfo, and asks the web process to free memory only once
    // the whole system is 90% full: off, the host sleeps until an event comes.
    // Off too goes WebKit's watch over its own processes' memory: the web
    // process's ceiling is the program's own, enforced from inside that
    // process (see make_web_context), and the kernel bounds the network
    // process (see limit_network_process_memory). Set while this is the only
    // thread, before WebKit reads it for the web context.
    g_setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", TRUE);
    auto display = open_display_server(
        [this](const ShortcutRecord& record, KeyState state) {
            if (!deliver_shortcut(record, state)) fail_fast();
        },
        [this] { deliver_focus_change(); });
    if (!display) return std::unexpected(display.error());
    display_ = std::move(*display);
    // A game's mode switch, a monitor plugged in or out, a new scale: X11
    // tells of them through RandR, Wayland through its outputs, and GDK
    // passes them on as a new screen size or new monitors.
    GdkScreen* screen = gdk_screen_get_default();
    for (const char* change : {"size-changed", "monitors-changed"}) {
        screen_handlers_.push_back(g_signal_connect(screen, change, G_CALLBACK(on_display_change), this));
    }

    loop_ = g_main_loop_new(nullptr, FALSE);
    // SIGINT and SIGTERM are this platform's quit message.
    for (const int signal : {SIGINT, SIGTERM}) {
        signal_sources_.push_back(g_unix_signal_add(
            signal,
            [](gpointer shell) -> gboolean {
                static_cast<GtkShell*>(shell)->book_.stop(exit_orderly);
                return G_SOURCE_CONTINUE;
            },
            this));
    }
    return {};
}

Result<bool> GtkShell::claim_session() { return display_->claim_session(context().identity.identifier); }

Status GtkShell::create_window(const WindowSettings& settings) {
    if (web_context_ == nullptr) {
        auto web_context = make_web_context(settings, context());
        if (!web_context) return std::unexpected(web_context.error());
        web_context_ = *web_context;
        if (prepare_web_context_) prepare_web_context_(web_context_);
    }
    auto window = OverlayWindow::create(settings, context(), web_context_, *display_,
                                        [this](OverlayWindow* destroyed) { on_window_destroyed(destroyed); });
    if (!window) return std::unexpected(window.error());
    book_.add_window(std::move(*window));
    return {};
}

std::int32_t GtkShell::run_event_loop() {
    if (!book_.stopped_with()) g_main_loop_run(loop_);
    loop_ended_ = true;
    return book_.stopped_with().value_or(exit_orderly);
}

void GtkShell::on_window_destroyed(OverlayWindow* window) { book_.remove_window(window); }

void GtkShell::on_display_change(GdkScreen*, GtkShell* shell) { shell->deliver_display_change(); }

OverlayWindow* GtkShell::overlay_window(std::string_view label) { return book_.window(label); }

Status GtkShell::post_exit_request(std::int32_t exit_code) {
    if (loop_ended_ || loop_ == nullptr) return failure("the event loop takes no more messages");
    // Queued like any other event, so the calling handler returns first.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer request) -> gboolean {
            auto* self = static_cast<std::pair<GtkShell*, std::int32_t>*>(request);
            self->first->book_.stop(self->second);
            return G_SOURCE_REMOVE;
        },
        new std::pair<GtkShell*, std::int32_t>(this, exit_code),
        [](gpointer request) { delete static_cast<std::pair<GtkShell*, std::int32_t>*>(request); });
    return {};
}

void GtkShell::clean_up() {
    // The tray icon leaves the bus first, then each window hides and lets go
    // of its web view as it is released.
    book_.release().clear();
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_flush(display);
}

void GtkShell::end_process(std::int32_t exit_code) {
    std::fflush(nullptr);
    std::_Exit(exit_code);
}

Status GtkShell::build_tray_icon(TraySettings settings) {
    SniTraySettings item{
        .id = settings.id,
        .title = std::string(context().identity.product_name),
        .tooltip = settings.tooltip,
        .image = settings.image,
        .menu = {},
    };
    if (settings.menu) {
        for (const MenuItemSpec& wanted : settings.menu->items()) {
            item.menu.push_back(SniMenuItem{wanted.id, wanted.text, wanted.enabled});
        }
    }
    auto icon = std::make_unique<GtkTrayIcon>(*this, std::move(settings), book_.fault_sink());
    GtkTrayIcon* target = icon.get();
    auto sni = SniTray::create(std::move(item),
                               SniTray::Callbacks{
                                   .on_tray_event = [target](const TrayEvent& event) { target->deliver(event); },
                                   .on_menu_item = [target](std::string_view id) { target->deliver_choice(id); },
                               });
    if (!sni) return std::unexpected(sni.error());
    icon->attach(std::move(*sni));
    book_.set_tray(std::move(icon));
    return {};
}

Status GtkShell::register_shortcut(const ShortcutRecord& record) { return display_->register_shortcut(record); }

}  // namespace qv::gtk
