// The Linux stand-in reports processor times and power the way Windows does, so the
// boot monitor and power rules behave the same on both.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "platform/posix/system_facts.hpp"

namespace kx::platform {
namespace {

namespace fs = std::filesystem;

// One tick at 100 a second is 10 ms, or 100000 in 100 ns units. Idle is idle + iowait = 405 ticks;
// kernel is system + irq + softirq + idle + iowait = 448; user is user + nice = 12. Steal (8) is
// counted nowhere, and only the first "cpu" line is read, not cpu0.
TEST(PosixSystemTimes, ProcStatInWindowsTerms) {
    // user nice system idle iowait irq softirq steal, at 100 ticks a second.
    auto t = posix::times_from_proc_stat("cpu  10 2 30 400 5 6 7 8 0 0\ncpu0 1 1 1 1 1 1 1 1 0 0\n", 100);
    ASSERT_TRUE(t);
    const std::uint64_t tick = 100000;  // 10 ms in 100 ns units
    EXPECT_EQ(t->idle, (400u + 5) * tick);
    EXPECT_EQ(t->kernel, (30u + 6 + 7 + 400 + 5) * tick);  // kernel includes idle
    EXPECT_EQ(t->user, (10u + 2) * tick);

    // A line with only four fields still parses: kernel = system 3 + idle 4 = 7 ticks.
    auto old_kernel = posix::times_from_proc_stat("cpu 1 2 3 4\n", 100);
    ASSERT_TRUE(old_kernel);
    EXPECT_EQ(old_kernel->kernel, 7u * tick);

    // Fewer than four fields, a line that does not start with "cpu", and a zero tick rate each
    // give no result.
    EXPECT_FALSE(posix::times_from_proc_stat("cpu 1 2\n", 100));
    EXPECT_FALSE(posix::times_from_proc_stat("intr 1 2 3 4\n", 100));
    EXPECT_FALSE(posix::times_from_proc_stat("cpu 1 2 3 4\n", 0));
}

// Reads this machine's live figures; kernel must be at least idle because idle is part of kernel.
TEST(PosixSystemTimes, ThisMachineAnswers) {
    auto t = system_times();
    ASSERT_TRUE(t);
    EXPECT_GE(t->kernel, t->idle);
}

// Each test builds a fake power-supply tree in its own folder, named by process id and test name
// so parallel runs do not share it.
class PowerSupplies : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("kx-power-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier crashed run left under the same name.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    void supply(const std::string& name, std::initializer_list<std::pair<const char*, const char*>> files) {
        fs::create_directories(root_ / name);
        // Every value ends with a newline, so parsing must tolerate a trailing newline; rewriting
        // a supply truncates the old file.
        for (const auto& [f, v] : files) std::ofstream(root_ / name / f) << v << "\n";
    }
    fs::path root_;
};

// The values follow the Windows power-status convention: ac_line 1 is online, battery_flag 128 is
// no system battery. A missing root gives the same answer.
TEST_F(PowerSupplies, DesktopWithoutSuppliesIsOnMainsWithoutBattery) {
    auto s = posix::power_from_supplies(root_);
    EXPECT_EQ(s.ac_line, 1);
    EXPECT_EQ(s.battery_flag, 128);
    EXPECT_EQ(posix::power_from_supplies(root_ / "missing").battery_flag, 128);
}

TEST_F(PowerSupplies, LaptopOnBatteryAndCharging) {
    supply("AC", {{"type", "Mains"}, {"online", "0"}});
    supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "20"}});
    auto s = posix::power_from_supplies(root_);
    EXPECT_EQ(s.ac_line, 0);
    // 20 percent while discharging gives flag 2 (low) and no charging bit.
    EXPECT_EQ(s.battery_flag, 2);  // low

    supply("AC", {{"type", "Mains"}, {"online", "1"}});
    supply("BAT0", {{"type", "Battery"}, {"status", "Charging"}, {"capacity", "90"}});
    s = posix::power_from_supplies(root_);
    EXPECT_EQ(s.ac_line, 1);
    // Charging at 90 percent sets 8 (charging) plus 1 (high), so 9.
    EXPECT_EQ(s.battery_flag, 8 | 1);  // charging, high
}

// A battery with no Mains entry counts as off mains; 3 percent gives 2 | 4 = 6, low and critical.
TEST_F(PowerSupplies, BatteryWithoutMainsEntryAndAbsentBattery) {
    supply("BAT1", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "3"}});
    auto s = posix::power_from_supplies(root_);
    EXPECT_EQ(s.ac_line, 0);
    EXPECT_EQ(s.battery_flag, 2 | 4);  // low and critical

    fs::remove_all(root_ / "BAT1");
    // present "0" makes the battery count as absent, so the flag is 128 again.
    supply("BAT1", {{"type", "Battery"}, {"present", "0"}});
    s = posix::power_from_supplies(root_);
    EXPECT_EQ(s.battery_flag, 128);
}

TEST(PosixPictures, UserDirsEntry) {
    struct Case {
        const char* text;
        const char* home;
        std::optional<std::string> want;
    };
    // The cases cover comment lines skipped, leading spaces, a later entry winning, other keys
    // ignored, relative values refused, and $HOME refused when home is empty.
    const Case cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/ana", "/home/ana/Pictures"},
        {"# c\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_PICTURES_DIR=\"/data/Imágenes\"\n", "/home/ana", "/data/Imágenes"},
        {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/h", "/h/b"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "/home/ana", std::nullopt},
        {"XDG_PICTURES_DIR=\"relative/x\"\n", "/home/ana", std::nullopt},
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = posix::pictures_from_user_dirs(c.text, c.home);
        if (c.want) {
            ASSERT_TRUE(got) << c.text;
            EXPECT_EQ(got->string(), *c.want);
        } else {
            EXPECT_FALSE(got) << c.text;
        }
    }
}

}  // namespace
}  // namespace kx::platform
