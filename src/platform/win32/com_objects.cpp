#include "platform/win32/com_objects.hpp"

#include <array>
#include <cstdio>

#include "platform/win32/text.hpp"

namespace qv::win32 {

std::string hresult_text(HRESULT result) {
    std::array<char, 11> text{};
    std::snprintf(text.data(), text.size(), "0x%08lX", static_cast<unsigned long>(result));
    return text.data();
}

Status checked(HRESULT result, std::string_view call) {
    if (FAILED(result)) return failure(std::string(call) + " failed: " + hresult_text(result));
    return {};
}

Status run_messages_until(const bool& done, std::string_view awaited) {
    while (!done) {
        MSG message;
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == -1) {
            return failure("GetMessage failed while waiting for " + std::string(awaited) + ": " + last_error_text());
        }
        if (got == 0) {
            // The program is quitting; its own message loop must see that too.
            PostQuitMessage(static_cast<int>(message.wParam));
            return failure("The program quit while waiting for " + std::string(awaited));
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return {};
}

}  // namespace qv::win32
