// UTF-8 and UTF-16, the text of a Windows error, and a library's function
// by name.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace qv::win32 {

std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// "The system cannot find the file specified. (error 2)"
std::string error_text(DWORD error);
inline std::string last_error_text() { return error_text(GetLastError()); }

// The library's export `name` as a pointer of type Function; null when the
// library has none (an older Windows).
template <class Function>
Function exported(HMODULE library, const char* name) {
    // Through void(*)(), the one function type that converts to any other without a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// The export `name` of `library`, a DLL of the system's that is not among
// its known DLLs: linked as usual, the loader would look for it in the
// program's own folder first, where a Downloads folder may hold a planted
// copy. Loaded from System32 alone (a manifest's side-by-side assembly, as
// Common Controls 6, still comes first), and kept for the process's life;
// null when the system has none.
template <class Function>
Function system_export(const wchar_t* library, const char* name) {
    HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module != nullptr ? exported<Function>(module, name) : nullptr;
}

}  // namespace qv::win32
