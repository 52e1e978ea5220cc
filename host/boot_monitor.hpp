// After a start at sign-in, how long until the machine is quiet: sampled once a second
// from the system's processor times, done after five calm seconds in a row or after
// four minutes at most. The page turns the result into the boot time it shows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app_state.hpp"
#include "platform/platform.hpp"

namespace kx {

struct BootClock {
    std::function<std::optional<platform::SystemTimes>()> read_times;
    std::function<void()> sleep_one_second;
    std::function<std::uint64_t()> now_ms;
};

struct BootOutcome {
    std::uint64_t ready_ms = 0;
    bool timed_out = false;
};

inline constexpr int kQuietSecondsNeeded = 5;
inline constexpr std::uint64_t kBootWatchLimitMs = 240000;
inline constexpr double kBusyThreshold = 0.2;

// The monitor's loop. A reading that fails counts as no change since the previous one.
BootOutcome watch_boot(const BootClock& clock);

// The share of processor time spent busy between two samples (0 when no time passed).
double busy_share(const platform::SystemTimes& prev, const platform::SystemTimes& cur, bool& no_time_passed);

// Runs the monitor on its own short-lived thread and fills the record when it ends.
void start_boot_monitor(std::shared_ptr<SharedBootRecord> record);

}  // namespace kx
