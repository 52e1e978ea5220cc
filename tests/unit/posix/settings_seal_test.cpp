// The Linux stand-in's seal of the ID digits: its key is the owner's alone, a lost key
// opens nothing, and a key that cannot be used makes the save fail instead of storing
// the digits as null.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "host/settings_store.hpp"
#include "scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using kx::json;
using kx::test::slurp;
using kx::test::spit;

class SettingsSeal : public ::testing::Test {
protected:
    void SetUp() override {
        env_.set("LOCALAPPDATA", kx::test::text(root_.path()));
        folder_ = kx::platform::data_folder();
    }
    fs::path key() const { return folder_ / "user-secret.key"; }
    kx::test::ScratchFolder root_{"kx-seal"};
    kx::test::ScopedEnv env_;
    fs::path folder_;
};

TEST_F(SettingsSeal, KeyIsTheOwnersAloneAndALostKeyOpensNothing) {
    ASSERT_FALSE(kx::save_settings(folder_, {{"dni4", "4821"}}));
    struct stat st{};
    ASSERT_EQ(::stat(key().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(kx::load_settings(folder_), json({{"dni4", "4821"}}));

    // Another machine, another user: the key is not there.
    fs::remove(key());
    EXPECT_EQ(kx::load_settings(folder_), json({{"dni4", nullptr}}));
}

// A save whose digits cannot be sealed fails with a Spanish message and leaves the
// stored document as it was; the digits are never written, sealed or plain, nor lost
// silently as null.
TEST_F(SettingsSeal, SealThatCannotBeMadeFailsTheSaveAndKeepsThePreviousFile) {
    const json before = {{"dni4", "4821"}, {"vinculo", "provisorio"}, {"theme", "dark"}};
    ASSERT_FALSE(kx::save_settings(folder_, before));
    const std::string stored = slurp(folder_ / "config.json");

    struct Case {
        const char* name;
        std::function<void()> spoil;
    } cases[] = {
        {"key of the wrong length", [&] { spit(key(), "short"); }},
        {"key that is a folder", [&] {
             fs::remove(key());
             fs::create_directory(key());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(key(), ec);
        c.spoil();
        auto err = kx::save_settings(folder_, {{"dni4", "7777"}, {"vinculo", "provisorio"}, {"theme", "light"}});
        ASSERT_TRUE(err) << "a save that could not seal the digits reported success";
        EXPECT_EQ(*err, kx::kSealFailedMessage);
        EXPECT_EQ(slurp(folder_ / "config.json"), stored) << "the previous file stays";
        EXPECT_FALSE(fs::exists(folder_ / "config.json.tmp"));
        // Without digits there is nothing to seal: such a save still works.
        EXPECT_FALSE(kx::save_settings(folder_, {{"dni4", nullptr}, {"theme", "light"}}));
        EXPECT_EQ(kx::read_settings_file(folder_), json({{"dni4", nullptr}, {"theme", "light"}}));
        spit(folder_ / "config.json", stored);
    }
}

}  // namespace
