// Processor times, power status, the Pictures folder and the user's sealed secrets as
// the Windows layer reads them.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/platform.hpp"
#include "platform/user_secret.hpp"
#include "platform/win32/wide.hpp"
#include "support.hpp"

namespace kx::platform {
namespace {

TEST(SystemTimes, KernelIncludesIdleAndTimeMovesOn) {
    auto a = system_times();
    ASSERT_TRUE(a);
    EXPECT_GE(a->kernel, a->idle);
    EXPECT_GT(a->kernel + a->user, 0u);
    // Keep a processor busy until the counters move (bounded in count, not timed).
    std::optional<SystemTimes> b;
    volatile std::uint64_t spin = 0;
    for (int round = 0; round < 200; ++round) {
        for (int i = 0; i < 2000000; ++i) spin = spin + i;
        ::Sleep(10);
        b = system_times();
        ASSERT_TRUE(b);
        if (b->kernel + b->user > a->kernel + a->user) break;
    }
    EXPECT_GT(b->kernel + b->user, a->kernel + a->user);
    EXPECT_GE(b->idle, a->idle);
    EXPECT_GE(b->kernel, a->kernel);
    EXPECT_GE(b->user, a->user);
}

TEST(PowerStatus, FieldsCarryWindowsValues) {
    auto s = power_status();
    ASSERT_TRUE(s);
    SYSTEM_POWER_STATUS raw;
    ASSERT_TRUE(::GetSystemPowerStatus(&raw));
    EXPECT_EQ(s->ac_line, raw.ACLineStatus);
    EXPECT_EQ(s->battery_flag, raw.BatteryFlag);
    EXPECT_TRUE(s->ac_line == 0 || s->ac_line == 1 || s->ac_line == 255) << int(s->ac_line);
}

TEST(Pictures, KnownFolderInTheUserProfile) {
    auto p = pictures_folder();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->is_absolute());
    auto profile = get_env("USERPROFILE");
    ASSERT_TRUE(profile);
    EXPECT_EQ(test::utf8(*p).rfind(*profile, 0), 0u) << test::utf8(*p);
}

TEST(UserSecret, SealsForThisUserAndRefusesAlteredBytes) {
    const std::string digits = "4821";
    auto sealed = protect_for_user(digits);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->find(digits), std::string::npos);
    EXPECT_EQ(unprotect_for_user(*sealed), digits);

    // The blob ends with its signature over the sealed data; a changed byte there must
    // be noticed. (Header bytes that only name the master key are not checked by Wine.)
    std::string altered = *sealed;
    altered.back() ^= 0x5A;
    EXPECT_FALSE(unprotect_for_user(altered));
    EXPECT_FALSE(unprotect_for_user("not sealed at all"));
    EXPECT_FALSE(unprotect_for_user(""));
}

}  // namespace
}  // namespace kx::platform
