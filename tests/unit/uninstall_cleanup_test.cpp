// --uninstall-cleanup against a recording PowerShell: what it starts for each settings
// document, and that it starts nothing when neither mode is on.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "host/uninstall_cleanup.hpp"
#include "scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using kx::json;

using kx::test::slurp;

class UninstallCleanup : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_ / "log");
        folder_ = root_ / "ar.com.vorquel.mantenimiento";
        fs::create_directories(folder_);
        // Each start leaves one file: its arguments, one a line, then KX_ARGS.
        const fs::path recorder = root_ / "powershell";
        std::ofstream(recorder) << "#!/bin/sh\nf=\"" << (root_ / "log").string()
                                << "/call-$$\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$f\"; done\n"
                                   "printf 'KX_ARGS=%s\\n' \"$KX_ARGS\" >> \"$f\"\n";
        fs::permissions(recorder, fs::perms::owner_all);
        env_.set("LOCALAPPDATA", root_.string());
        env_.set("KX_POWERSHELL", recorder.string());
        lib_.prelude = "# prelude";
        lib_.scripts = {{"optimize", "# optimize body"}, {"dns_block", "# dns body"}};
    }
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(root_ / "log")) out.push_back(slurp(e.path()));
        return out;
    }
    std::vector<std::string> run(const json& settings) {
        std::ofstream(folder_ / "config.json") << settings.dump(2);
        plan_runs_.clear();
        kx::run_uninstall_cleanup(lib_, [this](const std::string& verb, const std::string& id) {
            plan_runs_.push_back(verb + " " + id);
            return true;
        });
        return calls();
    }

    kx::test::ScratchFolder scratch_{"kx-cleanup"};
    kx::test::ScopedEnv env_;
    fs::path root_ = scratch_.path(), folder_;
    kx::ScriptLibrary lib_;
    std::vector<std::string> plan_runs_;
};

TEST_F(UninstallCleanup, NothingOnStartsNothing) {
    for (const char* doc : {"{}", R"({"optimizado": "true", "adblock": {"on": 1}})", R"({"optimizado": false, "adblock": {"on": false}})",
                            R"([true])", R"({"adblock": true})"}) {
        SCOPED_TRACE(doc);
        EXPECT_TRUE(run(json::parse(doc)).empty());
        EXPECT_TRUE(plan_runs_.empty());
    }
    fs::remove(folder_ / "config.json");
    kx::run_uninstall_cleanup(lib_, [this](const std::string&, const std::string&) {
        plan_runs_.push_back("x");
        return true;
    });
    EXPECT_TRUE(calls().empty()) << "no settings file";
    EXPECT_TRUE(plan_runs_.empty());
}

TEST_F(UninstallCleanup, PerformanceModeIsUndoneWithTheBackupAndTheUsersPlan) {
    const std::string plan = "11111111-2222-3333-4444-555555555555";
    json backup = {{"powerScheme", plan}, {"visualFx", 1}};
    auto c = run({{"optimizado", true}, {"optBackup", backup}});
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NE(c[0].find("optimize.ps1"), std::string::npos) << c[0];
    auto kx_args = c[0].substr(c[0].find("KX_ARGS=") + 8);
    EXPECT_EQ(json::parse(kx_args), json({{"backup", backup}, {"on", false}}));
    EXPECT_EQ(slurp(folder_ / "ps" / "optimize.ps1"), "\xEF\xBB\xBF# prelude\r\n# optimize body");
    EXPECT_EQ(plan_runs_, (std::vector<std::string>{"/setactive " + plan,
                                                    "/overlaysetactive 00000000-0000-0000-0000-000000000000"}));
}

TEST_F(UninstallCleanup, MissingBackupGoesAsNullAndBalanced) {
    auto c = run({{"optimizado", true}});
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(json::parse(c[0].substr(c[0].find("KX_ARGS=") + 8)), json({{"backup", nullptr}, {"on", false}}));
    EXPECT_EQ(plan_runs_.front(), "/setactive 381b4222-f694-41f0-9685-ff5bb260df2e");
}

TEST_F(UninstallCleanup, AdBlockingIsUndoneByAnElevatedRun) {
    auto c = run({{"adblock", {{"on", true}, {"backup", {{"Ethernet", {"192.168.0.1"}}}}, {"at", 5}}}});
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NE(c[0].find("RunAs"), std::string::npos) << "through the elevation wrapper: " << c[0];
    EXPECT_TRUE(plan_runs_.empty());
    fs::path tmp = folder_ / "tmp";
    EXPECT_TRUE(fs::is_directory(tmp)) << "results of the elevated run go to the data folder's tmp";
}

}  // namespace
