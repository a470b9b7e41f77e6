// The overlay built against a loopback HUD server, of the tests or of the
// benchmark, trusting that server's certificate for "localhost" alone.
// Never shipped.
#include <gio/gio.h>

#include <cstdio>
#include <string_view>

#include "main/startup.hpp"
#include "platform/gtk/gtk_shell.hpp"

int main() {
    qv::gtk::GtkShell shell([](WebKitWebContext* web_context) {
        GError* error = nullptr;
        GTlsCertificate* certificate = g_tls_certificate_new_from_file(QV_TEST_CERTIFICATE, &error);
        if (certificate == nullptr) {
            std::fprintf(stderr, "test certificate: %s\n", error->message);
            g_error_free(error);
            return;
        }
        webkit_web_context_allow_tls_certificate_for_host(web_context, certificate, "localhost");
        g_object_unref(certificate);
        // The benchmark measures the cache model the program leaves alone.
        const char* cache_model = g_getenv("QV_BENCH_CACHE_MODEL");
        if (cache_model != nullptr && std::string_view(cache_model) == "document-viewer") {
            webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        }
    });
    return qv::run_overlay(shell);
}
