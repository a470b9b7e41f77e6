// The bare engine showing a page as the overlay does: a full-screen window
// with an alpha channel, which the compositor blends, and a web view with a
// clear background in it; no window shape, nothing read back. Beside it, the
// benchmark sees what the overlay's own work costs.
//
//   qv-bench-bare-view URL     (the loopback server's certificate is not checked)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc != 2) {
        std::fputs("usage: qv-bench-bare-view URL\n", stderr);
        return 2;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare view");
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
        gtk_widget_set_visual(window, visual);
    }
    gtk_widget_set_app_paintable(window, TRUE);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    GtkWidget* view = webkit_web_view_new();
    webkit_website_data_manager_set_tls_errors_policy(webkit_web_view_get_website_data_manager(WEBKIT_WEB_VIEW(view)),
                                                      WEBKIT_TLS_ERRORS_POLICY_IGNORE);
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &clear);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);

    gtk_window_fullscreen(GTK_WINDOW(window));
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
