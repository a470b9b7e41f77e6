#include "platform/gtk/icon.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "generated/window_icon_png.hpp"

namespace qv::gtk {

std::optional<RgbaImage> load_embedded_window_icon() {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) return std::nullopt;
    const auto& png = generated::window_icon_png;
    const bool decoded =
        gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = decoded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    std::optional<RgbaImage> image;
    if (pixbuf != nullptr && gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 &&
        gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB) {
        const int width = gdk_pixbuf_get_width(pixbuf);
        const int height = gdk_pixbuf_get_height(pixbuf);
        const int channels = gdk_pixbuf_get_n_channels(pixbuf);
        const int stride = gdk_pixbuf_get_rowstride(pixbuf);
        const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
        image = RgbaImage{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
        image->pixels.reserve(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const guint8* pixel =
                    pixels + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * channels;
                image->pixels.insert(image->pixels.end(),
                                     {pixel[0], pixel[1], pixel[2], channels == 4 ? pixel[3] : guint8{255}});
            }
        }
    }
    g_object_unref(loader);
    return image;
}

}  // namespace qv::gtk
