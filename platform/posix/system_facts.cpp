// Processor times, power status and the Pictures folder on Linux, expressed the way
// the Windows calls the product uses express them, so the host's rules run unchanged.
#include "system_facts.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace kx::platform {

namespace posix {

namespace {
// Reads a whole file as raw bytes and strips trailing newlines and spaces, so sysfs values compare
// directly with words such as "Mains" or "1". It returns nothing when the file cannot be opened.
std::optional<std::string> read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    std::string t = s.str();
    while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
    return t;
}
}  // namespace

// Turns the first "cpu" line into three totals in 100-nanosecond units, in this order: idle plus
// iowait; system plus irq plus softirq plus that idle; user plus nice. A zero or negative tick
// rate, or no cpu line, gives nothing.
std::optional<SystemTimes> times_from_proc_stat(std::string_view text, long ticks_per_second) {
    if (ticks_per_second <= 0) return std::nullopt;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string label;
        f >> label;
        if (label != "cpu") continue;
        // user nice system idle iowait irq softirq; older kernels stop after idle.
        std::uint64_t v[7] = {0, 0, 0, 0, 0, 0, 0};
        int n = 0;
        while (n < 7 && f >> v[n]) ++n;
        // Fewer than four numbers leaves no idle field, so the line is refused; missing later
        // fields stay zero.
        if (n < 4) return std::nullopt;
        // At 100 ticks per second one tick is 100000 units, so 250 idle ticks become 25000000.
        const std::uint64_t unit = 10000000ULL / static_cast<std::uint64_t>(ticks_per_second);
        const std::uint64_t idle = v[3] + v[4];
        return SystemTimes{idle * unit, (v[2] + v[5] + v[6] + idle) * unit, (v[0] + v[1]) * unit};
    }
    return std::nullopt;
}

// Folds the power_supply entries into flag bits: 1 above 66 percent, 2 below 33, 4 below 5, 8
// while charging, and 128 when there is no battery. The bits of several batteries are OR-ed
// together.
PowerStatus power_from_supplies(const std::filesystem::path& folder) {
    bool mains_seen = false, mains_online = false, battery_seen = false;
    std::uint8_t battery_flag = 0;
    std::optional<bool> discharging;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        auto type = read_text(entry.path() / "type");
        if (!type) continue;
        if (*type == "Mains") {
            mains_seen = true;
            if (read_text(entry.path() / "online") == "1") mains_online = true;
        } else if (*type == "Battery") {
            // A battery whose present file reads 0 is skipped; a missing present file counts as
            // present.
            if (read_text(entry.path() / "present") == "0") continue;
            battery_seen = true;
            auto status = read_text(entry.path() / "status");
            // With several batteries, the last one read decides whether the system counts as
            // discharging.
            if (status) discharging = *status == "Discharging";
            if (status == "Charging") battery_flag |= 8;
            if (auto cap = read_text(entry.path() / "capacity")) {
                int c = std::atoi(cap->c_str());
                if (c > 66) battery_flag |= 1;
                if (c < 33) battery_flag |= 2;
                if (c < 5) battery_flag |= 4;
            }
        }
    }
    PowerStatus s;
    if (!battery_seen) {
        s.battery_flag = 128;
        // Without a battery, mains power is assumed unless a mains supply exists and reports
        // offline.
        s.ac_line = mains_seen && !mains_online ? 0 : 1;
        return s;
    }
    s.battery_flag = battery_flag;
    // A mains supply's state wins when there is one; otherwise the battery status decides, and 255
    // means unknown.
    if (mains_seen) s.ac_line = mains_online ? 1 : 0;
    else if (discharging) s.ac_line = *discharging ? 0 : 1;
    else s.ac_line = 255;
    return s;
}

// Finds XDG_PICTURES_DIR in user-dirs.dirs text. It strips surrounding quotes, replaces a leading
// $HOME with home, and keeps only absolute paths. For example, "$HOME/Pics" with home /u gives
// /u/Pics.
std::optional<std::filesystem::path> pictures_from_user_dirs(std::string_view text, const std::string& home) {
    std::istringstream lines{std::string(text)};
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=";
    std::optional<std::filesystem::path> found;
    while (std::getline(lines, line)) {
        auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string v = line.substr(start + key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.rfind("$HOME", 0) == 0) {
            // A $HOME value cannot be resolved without a home, so that line is ignored.
            if (home.empty()) continue;
            v = home + v.substr(5);
        }
        if (v.empty() || v.front() != '/') continue;
        found = std::filesystem::path(v);  // the last entry wins, as in a shell
    }
    return found;
}

}  // namespace posix

namespace {
// Tests script the processor times of a whole host run: KX_PROC_STAT names a file of
// samples, one /proc/stat "cpu" line each; every reading takes the next one and the last
// repeats. The product's layer has no such switch.
std::optional<SystemTimes> scripted_times(const std::string& file) {
    // One counter is shared by every call in the process, so each reading moves one sample on,
    // while the file is read again each time.
    static std::atomic<std::size_t> next{0};
    std::ifstream in(file);
    std::vector<std::string> samples;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) samples.push_back(line);
    if (samples.empty()) return std::nullopt;
    // Clamping to the last index makes the final sample repeat. With 3 samples, the fourth and
    // every later call all use index 2.
    const std::size_t i = std::min(next.fetch_add(1), samples.size() - 1);
    return posix::times_from_proc_stat(samples[i], ::sysconf(_SC_CLK_TCK));
}
}  // namespace

std::optional<SystemTimes> system_times() {
    // A non-empty KX_PROC_STAT replaces /proc/stat entirely.
    if (const char* scripted = std::getenv("KX_PROC_STAT"); scripted && *scripted) return scripted_times(scripted);
    std::ifstream in("/proc/stat");
    if (!in) return std::nullopt;
    std::string first;
    // Only the first line is read, because the aggregate cpu line comes first in /proc/stat.
    std::getline(in, first);
    return posix::times_from_proc_stat(first, ::sysconf(_SC_CLK_TCK));
}

std::optional<PowerStatus> power_status() { return posix::power_from_supplies("/sys/class/power_supply"); }

std::optional<std::filesystem::path> pictures_folder() {
    auto env = [](const char* n) {
        const char* v = std::getenv(n);
        return std::string(v ? v : "");
    };
    const std::string home = env("HOME");
    std::filesystem::path config = env("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of HOME/.config; with neither of them, there
    // is no answer.
    if (config.empty() || !config.is_absolute()) {
        if (home.empty()) return std::nullopt;
        config = std::filesystem::path(home) / ".config";
    }
    std::ifstream in(config / "user-dirs.dirs", std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return posix::pictures_from_user_dirs(s.str(), home);
}

}  // namespace kx::platform
