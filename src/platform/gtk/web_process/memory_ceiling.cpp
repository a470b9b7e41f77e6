// Loaded by WebKit into the web process that renders the HUD page: ends that
// process once it holds more memory than the host allows, so that a page that
// leaks costs the HUD instead of the game's memory. WebKit's own limit acts
// only with its memory monitor, which would wake the host every few seconds;
// this check wakes the web process alone. It runs on a thread of its own:
// the page's script holds the process's main thread for as long as it runs.

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace {

std::uint64_t ceiling_bytes = 0;

// Resident pages, the second field of /proc/self/statm; 0 when unreadable.
std::uint64_t resident_bytes() {
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::array<char, 128> text{};
    const ssize_t length = read(fd, text.data(), text.size() - 1);
    close(fd);
    if (length <= 0) return 0;
    const std::string_view fields(text.data(), static_cast<std::size_t>(length));
    const std::size_t space = fields.find(' ');
    if (space == std::string_view::npos) return 0;
    std::uint64_t pages = 0;
    const auto* first = fields.data() + space + 1;
    if (std::from_chars(first, fields.data() + fields.size(), pages).ec != std::errc{}) return 0;
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// The next look comes before a page writing memory as fast as one core
// faults it in could cross the ceiling: seldom while the page holds little,
// often close to the ceiling, so that a page is ended near it.
constexpr std::uint64_t fastest_growth_bytes_per_second = std::uint64_t{4} << 30U;
constexpr auto soonest = std::chrono::milliseconds(10);
constexpr auto latest = std::chrono::milliseconds(1000);

std::chrono::milliseconds next_look(std::uint64_t resident) {
    const std::uint64_t headroom = ceiling_bytes - std::min(resident, ceiling_bytes);
    const auto until_ceiling = std::chrono::milliseconds(headroom * 1000 / fastest_growth_bytes_per_second);
    return std::clamp(until_ceiling, soonest, latest);
}

[[noreturn]] void* watch_footprint(void*) {
    for (;;) {
        const std::uint64_t resident = resident_bytes();
        if (resident > ceiling_bytes) {
            std::fprintf(stderr, "quorvane-overlay: the HUD page went over %llu MiB: its web process ends\n",
                         static_cast<unsigned long long>(ceiling_bytes >> 20U));
            // The host sees the process end and clears the view.
            std::_Exit(EXIT_FAILURE);
        }
        std::this_thread::sleep_for(next_look(resident));
    }
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension*,
                                                                               const GVariant* data) {
    if (data == nullptr || !g_variant_is_of_type(const_cast<GVariant*>(data), G_VARIANT_TYPE_UINT32)) return;
    ceiling_bytes = static_cast<std::uint64_t>(g_variant_get_uint32(const_cast<GVariant*>(data))) << 20U;
    // Lives as long as the process.
    pthread_t watch{};
    if (pthread_create(&watch, nullptr, watch_footprint, nullptr) != 0) {
        std::fprintf(stderr, "quorvane-overlay: the HUD page's memory ceiling could not start\n");
        return;
    }
    pthread_detach(watch);
}
