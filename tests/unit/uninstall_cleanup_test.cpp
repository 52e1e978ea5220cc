// --uninstall-cleanup with the product's own library, in a profile folder whose name has
// non-ASCII letters and an apostrophe: it must find the settings there (LOCALAPPDATA is
// UTF-8 text that becomes a path), switch the power plan back, and write the undo
// script the library carries. Which processes it starts, with which arguments, is
// checked on Linux, where tests can stand in for PowerShell (posix/uninstall_runs_test).
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/script_library.hpp"
#include "host/uninstall_cleanup.hpp"
#include "platform/app_identity.hpp"
#include "scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using kx::json;
using kx::test::slurp;
using Runs = std::vector<std::string>;

const std::string kUserPlan = "11111111-2222-3333-4444-555555555555";
const std::string kRecommended = kx::kRecommendedOverlay;

class UninstallCleanup : public ::testing::Test {
protected:
    void SetUp() override {
        env_.set("LOCALAPPDATA", kx::test::text(root_.path()));
        // Linux only: no PowerShell is started for real here (the Windows build always
        // starts powershell.exe, which under Wine prints nothing).
        env_.set("KX_POWERSHELL", kx::test::text(root_.path() / "no-powershell"));
        folder_ = root_.path() / kx::platform::path_from_utf8(kx::kAppId);
        fs::create_directories(folder_);
    }
    Runs run(const std::string& settings) {
        kx::test::spit(folder_ / "config.json", settings);
        Runs plan_runs;
        kx::run_uninstall_cleanup(lib_, [&](const std::string& verb, const std::string& id) {
            plan_runs.push_back(verb + " " + id);
            return true;
        });
        return plan_runs;
    }

    kx::test::ScratchFolder root_{"kx-cleanup"};
    kx::test::ScopedEnv env_;
    fs::path folder_;
    const kx::ScriptLibrary& lib_ = kx::product_library();
};

TEST_F(UninstallCleanup, FindsTheSettingsInAProfileFolderWithAccentsAndAnApostrophe) {
    Runs runs = run(R"({"optimizado": true, "optBackup": {"powerScheme": ")" + kUserPlan + R"("}})");
    EXPECT_EQ(runs, (Runs{"/setactive " + kUserPlan, "/overlaysetactive " + kRecommended}))
        << "the settings under " << kx::test::text(folder_) << " were not read";

    // The undo script goes into the same folder, when the library carries it.
    const fs::path script = folder_ / "ps" / "optimize.ps1";
    if (const kx::ScriptEntry* optimize = kx::lookup_script(lib_, "optimize")) {
        EXPECT_EQ(slurp(script), kx::script_file_content(lib_, *optimize));
    } else {
        EXPECT_FALSE(fs::exists(script)) << "nothing is written for a script the library lacks";
    }
}

TEST_F(UninstallCleanup, WithNeitherModeOnNothingHappens) {
    for (const char* doc : {"{}", R"({"optimizado": "true", "adblock": {"on": 1}})",
                            R"({"optimizado": false, "adblock": {"on": false}})", "[true]", R"({"adblock": true})",
                            "not json"}) {
        SCOPED_TRACE(doc);
        EXPECT_EQ(run(doc), Runs{});
        EXPECT_FALSE(fs::exists(folder_ / "ps"));
        EXPECT_FALSE(fs::exists(folder_ / "tmp"));
    }
    fs::remove(folder_ / "config.json");
    kx::run_uninstall_cleanup(lib_, [](const std::string&, const std::string&) {
        ADD_FAILURE() << "no settings file, yet the plan tool ran";
        return true;
    });
}

TEST_F(UninstallCleanup, PlanFallsBackToBalancedWithoutAUsablePlanInTheBackup) {
    for (const char* doc : {R"({"optimizado": true})", R"({"optimizado": true, "optBackup": {"powerScheme": 7}})",
                            R"({"optimizado": true, "optBackup": "x"})"}) {
        SCOPED_TRACE(doc);
        EXPECT_EQ(run(doc), (Runs{std::string("/setactive ") + kx::kBalancedPlan, "/overlaysetactive " + kRecommended}));
    }
}

}  // namespace
