// The Linux stand-in's readings of processor times, power supplies and the Pictures
// folder, split from the fixed system paths so that tests can hand them their own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "../platform.hpp"

namespace kx::platform::posix {

// The "cpu" line of /proc/stat, in clock ticks of `ticks_per_second`, turned into
// GetSystemTimes's terms (100 ns units; kernel time includes idle time).
std::optional<SystemTimes> times_from_proc_stat(std::string_view text, long ticks_per_second);

// The supplies under a power_supply folder in GetSystemPowerStatus's terms. A machine
// without any supply is a desktop on mains: connected, no system battery.
PowerStatus power_from_supplies(const std::filesystem::path& folder);

// XDG_PICTURES_DIR from the text of user-dirs.dirs, "$HOME" expanded; nothing when the
// entry is missing or not an absolute path.
std::optional<std::filesystem::path> pictures_from_user_dirs(std::string_view text, const std::string& home);

}  // namespace kx::platform::posix
