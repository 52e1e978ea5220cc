/*
 * Locates the installed WebView2 runtime's embedded-browser library through the EdgeUpdate
 * registry keys and loads its environment-creation export directly. Small helpers read registry
 * strings and environment folders. runtime_library_candidates walks three install scopes and skips
 * any whose published version is unusable. It collects the library paths that exist, in preference
 * order. load_environment_factory tries those paths in that order and turns total failure into a
 * BrowserUnavailable carrying one of the two user texts defined here.
 */
#include "webview2_runtime.hpp"

#include <algorithm>
#include <iterator>

namespace kx::platform::win32 {

// Shown when no candidate library exists at all.
const char* const kRuntimeMissingText =
    "Vorquel Vardelo necesita «Microsoft Edge WebView2 Runtime» para mostrar su ventana, y no está instalado en "
    "este equipo.\n\n"
    "Podés instalarlo con Windows Update, o descargarlo gratis desde la página de Microsoft "
    "(https://developer.microsoft.com/microsoft-edge/webview2/, opción «Evergreen Bootstrapper»). "
    "Después volvé a abrir Vorquel Vardelo.";

// Shown when candidates exist but none loads or exports the factory, and also when environment
// creation fails later.
const char* const kRuntimeTooOldText =
    "La versión de «Microsoft Edge WebView2 Runtime» instalada en este equipo es demasiado antigua para "
    "Vorquel Vardelo.\n\n"
    "Actualizala con Windows Update, o descargá la última versión desde la página de Microsoft "
    "(https://developer.microsoft.com/microsoft-edge/webview2/). Después volvé a abrir Vorquel Vardelo.";

namespace {

// Returns a string value from one registry view, or nothing when the key cannot be opened, the
// value is missing, not REG_SZ or REG_EXPAND_SZ, empty, or 64 KiB or larger. REG_EXPAND_SZ comes
// back unexpanded.
std::optional<std::wstring> read_string(HKEY root, const std::wstring& subkey, const wchar_t* value, REGSAM view) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return std::nullopt;
    std::wstring out;
    DWORD type = 0, bytes = 0;
    // The first call only asks for the size in bytes, which includes a stored terminator.
    LSTATUS st = ::RegQueryValueExW(key, value, nullptr, &type, nullptr, &bytes);
    if (st == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) && bytes > 0 && bytes < 64 * 1024) {
        // One spare character covers values stored without a terminator; a 10-byte value gets a
        // 6-character buffer.
        out.resize(bytes / sizeof(wchar_t) + 1);
        st = ::RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(out.data()), &bytes);
        // The size from the second call sets the length: 10 bytes give 5 characters, and stripping
        // the stored terminator leaves 4. A failed read leaves the string empty, which becomes
        // nothing below.
        out.resize(st == ERROR_SUCCESS ? bytes / sizeof(wchar_t) : 0);
        while (!out.empty() && out.back() == L'\0') out.pop_back();
    }
    ::RegCloseKey(key);
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::filesystem::path> env_folder(const wchar_t* name) {
    // Room for 520 characters; a longer value is treated as absent.
    wchar_t buf[MAX_PATH * 2];
    DWORD n = ::GetEnvironmentVariableW(name, buf, static_cast<DWORD>(std::size(buf)));
    // Zero means unset or empty. A result at least the buffer size is the required size, so the
    // value did not fit.
    if (n == 0 || n >= std::size(buf)) return std::nullopt;
    return std::filesystem::path(std::wstring(buf, n));
}

bool file_exists(const std::filesystem::path& p) {
    DWORD attrs = ::GetFileAttributesW(p.c_str());
    // Directories and paths whose attributes cannot be read count as missing.
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool usable_runtime_version(std::wstring_view pv) {
    int parts = 0;
    bool nonzero = false, digit_seen = false;
    for (wchar_t c : pv) {
        if (c == L'.') {
            if (!digit_seen) return false;
            ++parts;
            digit_seen = false;
        } else if (c >= L'0' && c <= L'9') {
            digit_seen = true;
            if (c != L'0') nonzero = true;
        } else {
            return false;
        }
    }
    return digit_seen && parts == 3 && nonzero;
}

// Always the x64 sub-folder, e.g. folder\120.0.2210.91\EBWebView\x64\EmbeddedBrowserWebView.dll.
std::filesystem::path runtime_library_in(const std::filesystem::path& application_folder, std::wstring_view pv) {
    return application_folder / std::wstring(pv) / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
}

std::vector<std::filesystem::path> runtime_library_candidates() {
    const std::wstring clients = std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\") + kWebView2ClientId;
    const std::wstring state = std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\") + kWebView2ClientId;
    struct Scope {
        HKEY root;
        REGSAM view;
        const wchar_t* folder_var;  // where a per-machine or per-user install puts it
    };
    // Machine installs are read through both the 32-bit and the 64-bit registry view; the per-user
    // scope uses the default view.
    const Scope scopes[] = {{HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, L"ProgramFiles(x86)"},
                            {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, L"ProgramFiles"},
                            {HKEY_CURRENT_USER, 0, L"LOCALAPPDATA"}};
    std::vector<std::filesystem::path> out;
    auto add = [&](const std::filesystem::path& p) {
        // Keeps only existing files and drops repeats, so two scopes pointing at the same library
        // give one entry, in first-seen order.
        if (file_exists(p) && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    };
    for (const auto& s : scopes) {
        auto pv = read_string(s.root, clients, L"pv", s.view);
        // A scope whose published version is missing or unusable contributes nothing, even if a
        // recorded folder is still there.
        if (!pv || !usable_runtime_version(*pv)) continue;
        // The updater's own record of the version folder it installed.
        if (auto folder = read_string(s.root, state, L"EBWebView", s.view))
            add(std::filesystem::path(*folder) / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll");
        // Next comes the install location the updater published, then the standard folder under
        // the scope's environment variable.
        if (auto location = read_string(s.root, clients, L"location", s.view)) add(runtime_library_in(*location, *pv));
        if (auto base = env_folder(s.folder_var))
            add(runtime_library_in(*base / L"Microsoft" / L"EdgeWebView" / L"Application", *pv));
    }
    return out;
}

CreateEnvironmentFn load_environment_factory() {
    auto candidates = runtime_library_candidates();
    if (candidates.empty()) throw BrowserUnavailable("no está instalado Microsoft Edge WebView2 Runtime", kRuntimeMissingText);
    for (const auto& dll : candidates) {
        // Its own folder first for the libraries it needs, never ours.
        HMODULE lib = ::LoadLibraryExW(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        // A candidate that fails to load is skipped, not fatal.
        if (!lib) continue;
        auto fn = reinterpret_cast<CreateEnvironmentFn>(
            reinterpret_cast<void*>(::GetProcAddress(lib, "CreateWebViewEnvironmentWithOptionsInternal")));
        if (fn) return fn;  // stays loaded for the life of the process
        ::FreeLibrary(lib);
    }
    // Reached when every candidate failed to load or lacked the export.
    throw BrowserUnavailable("Microsoft Edge WebView2 Runtime no se pudo cargar o es demasiado antiguo", kRuntimeTooOldText);
}

}  // namespace kx::platform::win32
