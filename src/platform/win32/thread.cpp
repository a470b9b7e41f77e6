#include <windows.h>

#include <string>

#include "platform/thread.hpp"
#include "platform/win32/text.hpp"

namespace qv {
namespace {

DWORD WINAPI run_body(LPVOID body) {
    (*static_cast<const std::function<void()>*>(body))();
    return 0;
}

// SetThreadDescription came with Windows 10 1607; older systems go without
// the name.
void name_thread(HANDLE thread, std::string_view name) {
    using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    const auto set_description =
        win32::exported<SetThreadDescriptionFunction>(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription");
    if (set_description != nullptr) {
        (void)set_description(thread, win32::wide(name).c_str());  // dropped: the name only helps a debugger
    }
}

}  // namespace

Status run_on_native_thread(const ThreadSpec& wanted, const std::function<void()>& body) {
    HANDLE thread = CreateThread(nullptr, wanted.stack_reservation, run_body, const_cast<std::function<void()>*>(&body),
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) return failure(win32::last_error_text());
    name_thread(thread, wanted.name);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return {};
}

}  // namespace qv
