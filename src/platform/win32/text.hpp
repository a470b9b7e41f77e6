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

}  // namespace qv::win32
