#include "platform/win32/webview2_runtime.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win32/text.hpp"
#include "platform/win32/webview2.hpp"

namespace qv::win32 {

using webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
using webview2::ICoreWebView2Environment;

namespace {

using EnvironmentCreation =
    Creation<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, ICoreWebView2Environment>;

constexpr std::wstring_view runtime_client_key =
    L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

std::optional<std::wstring> registry_text(HKEY root, const std::wstring& subkey, const wchar_t* name, DWORD view) {
    const DWORD flags = RRF_RT_REG_SZ | view;
    DWORD size = 0;
    if (RegGetValueW(root, subkey.c_str(), name, flags, nullptr, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(root, subkey.c_str(), name, flags, nullptr, text.data(), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    text.resize(size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

std::optional<std::wstring> environment_variable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

bool is_file(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Nothing when unknown: a relative path would look in the working folder.
std::optional<std::wstring> program_folder() {
    // Room for the longest path Windows allows, so one call is enough.
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    const std::size_t separator = path.find_last_of(L'\\');
    if (separator == std::wstring::npos) return std::nullopt;
    return path.substr(0, separator + 1);
}

// WebView2Loader.dll's public entry point.
using CreateEnvironmentWithOptions = HRESULT(STDMETHODCALLTYPE*)(
    PCWSTR browser_executable_folder, PCWSTR user_data_folder, IUnknown* environment_options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// The installed runtime's own entry point, which WebView2Loader.dll calls once it
// has found the runtime. Public hosts that do without the loader agree on it.
using CreateEnvironmentInternal = HRESULT(STDMETHODCALLTYPE*)(
    BOOL check_running_instance, int runtime_type, PCWSTR user_data_folder, IUnknown* environment_options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
constexpr int installed_runtime = 0;  // as opposed to 1, a fixed-version runtime in a folder of the program's

constexpr std::string_view runtime_not_found = "Could not find the WebView2 Runtime";

// The oldest runtime that Microsoft's first forward-compatible loader (SDK
// 1.0.622.22) starts through the entry point below. Every release loader
// since is compiled into the programs that ship it and calls that entry
// point of whatever runtime is installed later, so a runtime that changed it
// would fail them all: it holds from here on.
constexpr RuntimeVersion oldest_runtime_with_known_entry_point = {86, 0, 616, 0};

// Starts creating the environment through WebView2Loader.dll beside the
// program, after `searched` told why no installed runtime could; returns the
// name of the entry point used.
Result<std::string_view> start_through_loader(PCWSTR user_data_folder,
                                              ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler,
                                              const std::string& searched) {
    const auto none = [&searched](const std::string& reason) {
        return failure(std::string(runtime_not_found) + " (" + searched + "; " + reason + ")");
    };
    const std::optional<std::wstring> folder = program_folder();
    if (!folder) return none("the program's folder is unknown: " + last_error_text());
    const std::wstring loader_path = *folder + L"WebView2Loader.dll";
    if (!is_file(loader_path)) return none("no WebView2Loader.dll beside the program");
    HMODULE loader = LoadLibraryW(loader_path.c_str());
    if (loader == nullptr) return none("WebView2Loader.dll could not be loaded: " + last_error_text());
    const auto create = exported<CreateEnvironmentWithOptions>(loader, "CreateCoreWebView2EnvironmentWithOptions");
    if (create == nullptr) {
        FreeLibrary(loader);
        return none("WebView2Loader.dll has no CreateCoreWebView2EnvironmentWithOptions");
    }
    const HRESULT started = create(nullptr, user_data_folder, nullptr, handler);
    // The loader's documented answer when it finds no runtime.
    if (started == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
        return failure(std::string(runtime_not_found) + " (WebView2Loader.dll found none: " + hresult_text(started) +
                       ")");
    }
    if (auto status = checked(started, "CreateCoreWebView2EnvironmentWithOptions"); !status) {
        return std::unexpected(status.error());
    }
    return "CreateCoreWebView2EnvironmentWithOptions";
}

// Starts creating the environment through a WebView2Loader.dll that the
// system's own folder holds, for a runtime whose entry point the program does
// not know; returns the name of the entry point used.
Result<std::string_view> start_through_system_loader(
    PCWSTR user_data_folder, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler,
    const std::wstring& version) {
    HMODULE loader = LoadLibraryExW(L"WebView2Loader.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (loader == nullptr) {
        const RuntimeVersion& oldest = oldest_runtime_with_known_entry_point;
        return failure("the WebView2 Runtime " + narrow(version) + " is older than " + std::to_string(oldest[0]) + "." +
                       std::to_string(oldest[1]) + "." + std::to_string(oldest[2]) + "." + std::to_string(oldest[3]) +
                       ", the first one the program can start, and System32 has no WebView2Loader.dll to start it");
    }
    const auto create = exported<CreateEnvironmentWithOptions>(loader, "CreateCoreWebView2EnvironmentWithOptions");
    if (create == nullptr) {
        FreeLibrary(loader);
        return failure("System32's WebView2Loader.dll has no CreateCoreWebView2EnvironmentWithOptions");
    }
    if (auto status =
            checked(create(nullptr, user_data_folder, nullptr, handler), "CreateCoreWebView2EnvironmentWithOptions");
        !status) {
        return std::unexpected(status.error());
    }
    return "CreateCoreWebView2EnvironmentWithOptions";
}

// The installed runtime's client library for `version`. A machine-wide
// runtime lives under Program Files (x86), a per-user one under the user's
// local application data. The program is built for x86-64 only, so the x64
// library is the one to load. Nothing when neither has it, with the places
// looked in in `looked_in`.
std::optional<std::wstring> find_runtime_client(const std::wstring& version, std::string& looked_in) {
    for (const wchar_t* root : {L"ProgramFiles(x86)", L"LOCALAPPDATA"}) {
        const std::optional<std::wstring> install_root = environment_variable(root);
        if (!install_root) continue;
        const std::wstring candidate = *install_root + L"\\Microsoft\\EdgeWebView\\Application\\" + version +
                                       L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
        if (is_file(candidate)) return candidate;
        looked_in += (looked_in.empty() ? "" : ", ") + narrow(candidate);
    }
    return std::nullopt;
}

// Starts creating the environment through the installed runtime's own
// library; returns the name of the entry point used. Nothing when no runtime
// is installed, with the reason in `searched`.
std::optional<Result<std::string_view>> start_through_installed_runtime(
    PCWSTR user_data_folder, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler,
    std::string& searched) {
    const std::optional<std::wstring> version = installed_webview2_version();
    if (!version) {
        searched = "no runtime version in the registry";
        return std::nullopt;
    }
    if (const auto parsed = parse_runtime_version(*version);
        !parsed || *parsed < oldest_runtime_with_known_entry_point) {
        return start_through_system_loader(user_data_folder, handler, *version);
    }
    std::string looked_in;
    const std::optional<std::wstring> client_path = find_runtime_client(*version, looked_in);
    if (!client_path) {
        searched = "none of " + looked_in;
        return std::nullopt;
    }
    // The library finds its neighbours in its own folder, the system's in System32.
    HMODULE client = LoadLibraryExW(client_path->c_str(), nullptr,
                                    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (client == nullptr) {
        return failure(std::string(runtime_not_found) + " (" + narrow(*client_path) +
                       " could not be loaded: " + last_error_text() + ")");
    }
    const auto create = exported<CreateEnvironmentInternal>(client, "CreateWebViewEnvironmentWithOptionsInternal");
    if (create == nullptr) {
        FreeLibrary(client);
        return failure(std::string(runtime_not_found) + " (" + narrow(*client_path) +
                       " has no CreateWebViewEnvironmentWithOptionsInternal)");
    }
    if (auto status = checked(create(TRUE, installed_runtime, user_data_folder, nullptr, handler),
                              "CreateWebViewEnvironmentWithOptionsInternal");
        !status) {
        return std::unexpected(status.error());
    }
    return "CreateWebViewEnvironmentWithOptionsInternal";
}

// Starts creating the environment; returns the name of the entry point used.
// The installed runtime comes first, found as Microsoft documents: a
// WebView2Loader.dll beside the program, which may be anyone's in a
// downloads folder, is loaded only when no runtime is installed. The library
// that completes it stays loaded for the rest of the process: the runtime's
// threads may still run its code after the last Release.
Result<std::string_view> start_environment(PCWSTR user_data_folder,
                                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    std::string searched;
    if (auto started = start_through_installed_runtime(user_data_folder, handler, searched)) return *started;
    return start_through_loader(user_data_folder, handler, searched);
}

}  // namespace

Result<ComRef<ICoreWebView2Environment>> create_environment(const std::wstring& user_data_folder) {
    const auto creation = ComRef<EnvironmentCreation>::adopt(new EnvironmentCreation);
    // An empty folder leaves the choice to the runtime.
    const PCWSTR folder = user_data_folder.empty() ? nullptr : user_data_folder.c_str();
    const Result<std::string_view> entry_point = start_environment(folder, creation.get());
    if (!entry_point) return std::unexpected(entry_point.error());
    if (auto status = run_messages_until(creation->done, "the WebView2 environment"); !status) {
        return std::unexpected(status.error());
    }
    // The loader may also tell of a missing runtime once it has looked.
    if (creation->result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
        return failure(std::string(runtime_not_found) + " (" + std::string(*entry_point) +
                       " found none: " + hresult_text(creation->result) + ")");
    }
    if (auto status = checked(creation->result, *entry_point); !status) return std::unexpected(status.error());
    return std::move(creation->object);
}

std::optional<std::wstring> installed_webview2_version() {
    struct Record {
        HKEY root;
        std::wstring subkey;
        DWORD view;
    };
    const std::array records = {
        Record{HKEY_LOCAL_MACHINE, L"SOFTWARE\\" + std::wstring(runtime_client_key), RRF_SUBKEY_WOW6464KEY},
        Record{HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\" + std::wstring(runtime_client_key),
               RRF_SUBKEY_WOW6464KEY},
        Record{HKEY_CURRENT_USER, L"Software\\" + std::wstring(runtime_client_key), 0},
    };
    for (const Record& record : records) {
        std::optional<std::wstring> version = registry_text(record.root, record.subkey, L"pv", record.view);
        // An uninstalled runtime may leave its key behind with an empty or zero version.
        if (version && !version->empty() && *version != L"0.0.0.0") return version;
    }
    return std::nullopt;
}

std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text) {
    RuntimeVersion version{};
    for (std::size_t part = 0; part < version.size(); ++part) {
        if (part > 0) {
            if (!text.starts_with(L'.')) return std::nullopt;
            text.remove_prefix(1);
        }
        std::size_t digits = 0;
        unsigned value = 0;
        // Five digits at the most: no part of a runtime's version comes near.
        while (digits < text.size() && digits < 6 && text[digits] >= L'0' && text[digits] <= L'9') {
            value = value * 10 + static_cast<unsigned>(text[digits] - L'0');
            ++digits;
        }
        if (digits == 0 || digits == 6) return std::nullopt;
        version.at(part) = value;
        text.remove_prefix(digits);
    }
    if (!text.empty()) return std::nullopt;
    return version;
}

bool is_runtime_missing(const Error& failure) { return failure.description.starts_with(runtime_not_found); }

bool webview2_runtime_available() {
    if (installed_webview2_version()) return true;
    const std::optional<std::wstring> folder = program_folder();
    return folder && is_file(*folder + L"WebView2Loader.dll");
}

}  // namespace qv::win32
