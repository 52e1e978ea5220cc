#include "boot_monitor.hpp"

#include <chrono>
#include <thread>

namespace kx {

namespace {
std::uint64_t delta(std::uint64_t cur, std::uint64_t prev) { return cur > prev ? cur - prev : 0; }
}  // namespace

// Example: kernel +800, user +200 and idle +700 give a total of 1000 and a busy share of 1 - 0.7 =
// 0.3. A counter that went backwards adds 0 through delta.
double busy_share(const platform::SystemTimes& prev, const platform::SystemTimes& cur, bool& no_time_passed) {
    // Kernel time includes idle time, as GetSystemTimes reports it.
    const std::uint64_t total = delta(cur.kernel, prev.kernel) + delta(cur.user, prev.user);
    no_time_passed = total == 0;
    if (no_time_passed) return 0;
    return 1.0 - static_cast<double>(delta(cur.idle, prev.idle)) / static_cast<double>(total);
}

BootOutcome watch_boot(const BootClock& clock) {
    const std::uint64_t start = clock.now_ms();
    // A failed first reading starts from all-zero times.
    platform::SystemTimes prev = clock.read_times().value_or(platform::SystemTimes{});
    int quiet = 0;
    for (;;) {
        clock.sleep_one_second();
        platform::SystemTimes cur = clock.read_times().value_or(prev);
        bool no_time = false;
        double busy = busy_share(prev, cur, no_time);
        // An interval with no measurable time counts as quiet, as does one below the busy
        // threshold. Any busier interval resets the streak.
        if (no_time || busy < kBusyThreshold)
            ++quiet;
        else
            quiet = 0;
        prev = cur;
        if (quiet >= kQuietSecondsNeeded) break;
        // The limit is checked after the quiet test, so a streak that ends exactly at the limit
        // still counts as ready.
        if (clock.now_ms() > start + kBootWatchLimitMs) break;
    }
    const std::uint64_t now = clock.now_ms();
    // The ready moment is placed 5000 ms back, at the start of the quiet streak. That figure
    // matches five one-second samples. On timeout the current time is reported instead.
    if (quiet >= kQuietSecondsNeeded) return {now >= 5000 ? now - 5000 : 0, false};
    return {now, true};
}

void start_boot_monitor(std::shared_ptr<SharedBootRecord> record) {
    std::thread([record] {
        BootClock clock{[] { return platform::system_times(); },
                        [] { std::this_thread::sleep_for(std::chrono::seconds(1)); }, [] { return platform::now_ms(); }};
        BootOutcome out = watch_boot(clock);
        record->set_ready(out.ready_ms, out.timed_out);
    }).detach();
}

}  // namespace kx
