// The Windows entry point.
#include <windows.h>

#include "main/startup.hpp"
#include "platform/win32/text.hpp"
#include "platform/win32/win32_shell.hpp"

namespace {

// Positions and sizes are physical pixels on every monitor, whatever its
// scale. Set in code: the manifest carries only the Common Controls.
void become_dpi_aware() {
    using SetContextFunction = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    const auto set_context =
        qv::win32::exported<SetContextFunction>(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext");
    if (set_context == nullptr || set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) == FALSE) {
        (void)SetProcessDPIAware();  // dropped: an old system scales the window itself
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // No DLL the program loads by name comes from its own folder or the
    // current one: a Downloads folder may hold planted copies. Dropped: only
    // a system older than Windows 8 refuses.
    (void)SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    become_dpi_aware();
    qv::win32::Win32Shell shell;
    return qv::run_overlay(shell);
}
