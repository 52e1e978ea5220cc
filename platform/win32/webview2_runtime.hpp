// Finding and starting the installed WebView2 runtime without Microsoft's loader
// library: its updater publishes the installed version under the EdgeUpdate client key
// (machine-wide or per user), and the runtime folder of that version holds the
// embedded-browser library whose export creates the environment.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kx::platform::win32 {

// The Evergreen runtime's client identifier in the EdgeUpdate keys.
inline constexpr const wchar_t* kWebView2ClientId = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// What the user is told, in a message box, when the page cannot be shown.
extern const char* const kRuntimeMissingText;
extern const char* const kRuntimeTooOldText;
inline constexpr const char* kRuntimeCaption = "Vorquel Vardelo";

// The browser view cannot be had on this machine; `user_text` is one of the two texts above.
struct BrowserUnavailable : std::runtime_error {
    BrowserUnavailable(const std::string& what, std::string text) : std::runtime_error(what), user_text(std::move(text)) {}
    std::string user_text;
};

// A version the updater writes for an installed runtime: four dotted numbers, not
// all zero (0.0.0.0 is what stays behind after an uninstall).
bool usable_runtime_version(std::wstring_view pv);

// The embedded-browser library of version `pv` in a runtime folder that holds one
// sub-folder per version.
std::filesystem::path runtime_library_in(const std::filesystem::path& application_folder, std::wstring_view pv);

// Where to look, best first: the folder the updater recorded for the version it
// installed (HKLM, 32-bit view, then HKCU), then the standard install folders for the
// published version. Only candidates whose library file exists are given.
std::vector<std::filesystem::path> runtime_library_candidates();

// The environment-creation export of the first candidate that loads; throws
// BrowserUnavailable (missing runtime, or a library without the export: too old).
using CreateEnvironmentFn = HRESULT(STDMETHODCALLTYPE*)(bool check_running_instance, int runtime_type,
                                                        PCWSTR user_data_folder, IUnknown* options,
                                                        IUnknown* completed_handler);
CreateEnvironmentFn load_environment_factory();

}  // namespace kx::platform::win32
