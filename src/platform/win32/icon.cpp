#include "platform/win32/icon.hpp"

#include <array>
#include <vector>

#include "config/window_icon.hpp"

namespace qv::win32 {
namespace {

// Rows from top to bottom: a negative height.
BITMAPINFOHEADER top_down(int width, int height, WORD bits) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = -height;
    header.biPlanes = 1;
    header.biBitCount = bits;
    header.biCompression = BI_RGB;
    return header;
}

}  // namespace

std::optional<RgbaImage> load_default_window_icon() {
    const int size = standard_icon_size(GetSystemMetrics(SM_CXICON));
    auto* icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(application_icon_resource),
                                               IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    if (icon == nullptr) return std::nullopt;
    ICONINFO info{};
    std::optional<RgbaImage> image;
    if (GetIconInfo(icon, &info) != 0) {
        BITMAP colour{};
        if (info.hbmColor != nullptr && GetObjectW(info.hbmColor, sizeof colour, &colour) != 0) {
            const int width = colour.bmWidth;
            const int height = colour.bmHeight;
            HDC screen = GetDC(nullptr);
            std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4);
            BITMAPINFO colour_format{};
            colour_format.bmiHeader = top_down(width, height, 32);
            const bool got_colour =
                GetDIBits(screen, info.hbmColor, 0, height, bgra.data(), &colour_format, DIB_RGB_COLORS) == height;
            // The mask: one bit per pixel, each row padded to 32 bits.
            std::vector<std::uint8_t> mask(static_cast<std::size_t>((width + 31) / 32 * 4) * height);
            struct {
                BITMAPINFOHEADER header;
                std::array<RGBQUAD, 2> colours;  // the colour table, laid out as BITMAPINFO has it
            } mask_format{top_down(width, height, 1), {}};
            const bool got_mask = info.hbmMask != nullptr &&
                                  GetDIBits(screen, info.hbmMask, 0, height, mask.data(),
                                            reinterpret_cast<BITMAPINFO*>(&mask_format), DIB_RGB_COLORS) == height;
            ReleaseDC(nullptr, screen);
            if (got_colour) {
                image = icon_image_from_bitmaps({width, height, bgra, got_mask ? mask : std::vector<std::uint8_t>{}});
            }
        }
        if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
        if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    }
    DestroyIcon(icon);
    return image;
}

HICON icon_from(const RgbaImage& image) {
    const int width = static_cast<int>(image.width);
    const int height = static_cast<int>(image.height);
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = width;
    header.bV5Height = -height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour =
        CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (colour == nullptr) return nullptr;
    auto* bgra = static_cast<std::uint8_t*>(bits);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        bgra[i] = image.pixels[i + 2];
        bgra[i + 1] = image.pixels[i + 1];
        bgra[i + 2] = image.pixels[i];
        bgra[i + 3] = image.pixels[i + 3];
    }
    // An all-clear mask: the alpha channel decides. Rows are padded to 16 bits.
    const std::vector<std::uint8_t> clear(static_cast<std::size_t>((width + 15) / 16 * 2) * height, 0);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, clear.data());
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

}  // namespace qv::win32
