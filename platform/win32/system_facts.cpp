// Processor times, power status and the Pictures folder from Windows.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "../platform.hpp"

namespace kx::platform {

namespace {
std::uint64_t ticks(const FILETIME& ft) {
    return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
}  // namespace

std::optional<SystemTimes> system_times() {
    FILETIME idle, kernel, user;
    if (!::GetSystemTimes(&idle, &kernel, &user)) return std::nullopt;
    return SystemTimes{ticks(idle), ticks(kernel), ticks(user)};
}

std::optional<PowerStatus> power_status() {
    SYSTEM_POWER_STATUS s;
    if (!::GetSystemPowerStatus(&s)) return std::nullopt;
    return PowerStatus{s.ACLineStatus, s.BatteryFlag};
}

std::optional<std::filesystem::path> pictures_folder() {
    PWSTR raw = nullptr;
    // KF_FLAG_DEFAULT: the folder as the user has it (it may have been moved to another
    // drive); it is not created here, the caller creates its own subfolder anyway.
    HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &raw);
    std::optional<std::filesystem::path> folder;
    if (SUCCEEDED(hr) && raw && *raw) folder = std::filesystem::path(raw);
    ::CoTaskMemFree(raw);
    return folder;
}

}  // namespace kx::platform
