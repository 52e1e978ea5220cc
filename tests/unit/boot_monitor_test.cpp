// The boot monitor's rule on scripted processor times and a scripted clock: quiet after
// five calm seconds in a row, a busy second starts the count again, and the wait gives
// up after 240 seconds without taking 240 real ones.
#include <gtest/gtest.h>

#include <deque>

#include "host/boot_monitor.hpp"

namespace {

using kx::platform::SystemTimes;

// Each step is one second with the given busy share (in percent) or a failed reading.
struct Script {
    std::uint64_t clock_ms = 1'700'000'000'000;
    SystemTimes t{1'000'000, 3'000'000, 2'000'000};
    std::deque<std::optional<int>> busy_percent;
    int default_busy = 100;
    int sleeps = 0;

    kx::BootClock clock() {
        return {[this]() -> std::optional<SystemTimes> {
                    if (failed_next) {
                        failed_next = false;
                        return std::nullopt;
                    }
                    return t;
                },
                [this] {
                    ++sleeps;
                    clock_ms += 1000;
                    std::optional<int> b = default_busy;
                    if (!busy_percent.empty()) {
                        b = busy_percent.front();
                        busy_percent.pop_front();
                    }
                    if (!b) {
                        failed_next = true;
                        return;
                    }
                    // One second of four processors: 40,000,000 units of 100 ns.
                    const std::uint64_t total = 40'000'000, idle = total * (100 - *b) / 100;
                    t.idle += idle;
                    t.kernel += idle + (total - idle) / 4;  // kernel time includes idle time
                    t.user += (total - idle) - (total - idle) / 4;
                },
                [this] { return clock_ms; }};
    }
    bool failed_next = false;
};

TEST(BootMonitor, QuietAfterFiveCalmSecondsInARow) {
    struct Case {
        const char* name;
        std::vector<std::optional<int>> seconds;
        int expected_sleeps;
    } cases[] = {
        {"calm from the start", {5, 5, 5, 5, 5}, 5},
        {"19 % is calm, 25 % is busy", {19, 19, 19, 19, 25, 19, 19, 19, 19, 19}, 10},
        {"a busy second restarts the count", {90, 90, 10, 10, 10, 10, 95, 0, 0, 0, 0, 0}, 12},
        {"failed readings count as no change, which is calm",
         {std::nullopt, std::nullopt, 50, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script s;
        s.busy_percent.assign(c.seconds.begin(), c.seconds.end());
        const std::uint64_t start = s.clock_ms;
        kx::BootOutcome out = kx::watch_boot(s.clock());
        EXPECT_FALSE(out.timed_out);
        EXPECT_EQ(s.sleeps, c.expected_sleeps);
        // readyMs is the start of the five calm seconds.
        EXPECT_EQ(out.ready_ms, start + 1000u * c.expected_sleeps - 5000);
    }
}

TEST(BootMonitor, GivesUpAfter240SecondsOnABusyMachine) {
    Script s;
    s.default_busy = 60;
    const std::uint64_t start = s.clock_ms;
    kx::BootOutcome out = kx::watch_boot(s.clock());
    EXPECT_TRUE(out.timed_out);
    EXPECT_EQ(s.sleeps, 241) << "stops once more than 240000 ms have passed";
    EXPECT_EQ(out.ready_ms, start + 241000) << "readyMs is the time it gave up";
}

TEST(BootMonitor, BusyShareTreatsBackwardCountersAsZero) {
    bool no_time = false;
    SystemTimes a{100, 300, 200}, b{150, 400, 300};  // 50 idle of 200 total
    EXPECT_DOUBLE_EQ(kx::busy_share(a, b, no_time), 0.75);
    EXPECT_FALSE(no_time);
    SystemTimes back{50, 250, 300};  // idle and kernel went backwards: only user counts
    EXPECT_DOUBLE_EQ(kx::busy_share(a, back, no_time), 1.0);
    kx::busy_share(a, a, no_time);
    EXPECT_TRUE(no_time);
}

TEST(BootMonitor, ReadyNeverBeforeTheEpoch) {
    Script s;
    s.clock_ms = 0;
    s.default_busy = 0;
    kx::BootOutcome out = kx::watch_boot(s.clock());
    EXPECT_FALSE(out.timed_out);
    EXPECT_EQ(out.ready_ms, 0u) << "5000 - 5000";
}

}  // namespace
