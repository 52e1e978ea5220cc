// --uninstall-cleanup through the real binary with performance mode and ad blocking both
// on: what it starts is recorded by a stand-in PowerShell, taken apart the way Windows
// would run it (the file form's script file and KX_ARGS; the elevated form's encoded
// command, its bootstrap and its packed text), and its arguments checked against the
// settings document. Then both runs are done for real on pwsh, from exactly what was
// recorded: the written script file with the recorded KX_ARGS, and the recorded
// -EncodedCommand, whose result must arrive in the file named inside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "desktop_model.hpp"
#include "engine/launch_forms.hpp"
#include "engine/script_library.hpp"
#include "platform/app_identity.hpp"
#include "tests/unit/packed_command.hpp"

namespace {

using namespace kx::test;

std::string shell_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

int run_shell(const std::string& cmd) {
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

struct Recorded {
    std::vector<std::string> argv;
    std::optional<std::string> kx_args;
};

class UninstallCleanupRuns : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(log_);
        fs::create_directories(data_);
        // One folder per start: each argument in a file of its own (bytes exact), KX_ARGS when set.
        std::ofstream(recorder_) << "#!/bin/sh\n"
                                    "d=" << shell_quote(log_.string()) << "/$(ls " << shell_quote(log_.string()) << " | wc -l)\n"
                                    "mkdir \"$d\"\n"
                                    "i=0\n"
                                    "for a in \"$@\"; do printf '%s' \"$a\" > \"$d/arg$i\"; i=$((i+1)); done\n"
                                    "if [ -n \"${KX_ARGS+set}\" ]; then printf '%s' \"$KX_ARGS\" > \"$d/env\"; fi\n";
        fs::permissions(recorder_, fs::perms::owner_all);
        plan_ = write_recorder(dir_, "powercfg-recorder", plan_log_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    int cleanup() {
        return run_shell("LOCALAPPDATA=" + shell_quote(dir_.string()) + " KX_POWERSHELL=" + shell_quote(recorder_.string()) +
                         " KX_POWERCFG=" + shell_quote(plan_.string()) + " KX_SHELL=headless " +
                         shell_quote(KX_HOST_BINARY) + " --uninstall-cleanup");
    }

    std::vector<Recorded> recorded() {
        std::vector<Recorded> out;
        for (int i = 0; fs::exists(log_ / std::to_string(i)); ++i) {
            const fs::path d = log_ / std::to_string(i);
            Recorded r;
            for (int k = 0; fs::exists(d / ("arg" + std::to_string(k))); ++k) r.argv.push_back(read_file(d / ("arg" + std::to_string(k))));
            if (fs::exists(d / "env")) r.kx_args = read_file(d / "env");
            out.push_back(r);
        }
        return out;
    }

    fs::path dir_ = make_temp_dir("kx-uninstall-host");
    fs::path data_ = dir_ / kx::kAppId, log_ = dir_ / "log", recorder_ = dir_ / "powershell";
    fs::path plan_log_ = dir_ / "powercfg.log", plan_;
};

TEST_F(UninstallCleanupRuns, BothModesOnStartsTheTwoUndoRunsWithTheSettingsRecords) {
    const json opt_backup = {
        {"values",
         json::array({{{"p", "HKCU:\\Control Panel\\Desktop"}, {"n", "UserPreferencesMask"}, {"k", "Binary"}, {"exists", true},
                       {"v", "9e3e078012000000"}},
                      {{"p", "HKCU:\\Software\\Microsoft\\Windows\\DWM"}, {"n", "EnableAeroPeek"}, {"k", "DWord"},
                       {"exists", false}, {"v", nullptr}}})},
        {"powerScheme", "381b4222-f694-41f0-9685-ff5bb260df2e"},
        {"at", 1718000000000LL}};
    const json dns_backup = json::array(
        {{{"guid", "{3F1A2B4C-5D6E-4F70-8192-A3B4C5D6E7F8}"}, {"name", "Ethernet"}, {"v4", "192.168.1.10,8.8.8.8"},
          {"v6", "2001:4860:4860::8888"}},
         {{"guid", "{9C8B7A6D-5E4F-4321-ABCD-EF0123456789}"}, {"name", "Wi-Fi de José's"}, {"v4", ""}, {"v6", ""}},
         {{"guid", "{0A1B2C3D-4E5F-4A6B-9C8D-7E6F5A4B3C2D}"}, {"name", "Ethernet 2"}, {"v4", "1.1.1.1,1.0.0.1"}, {"v6", ""}},
         {{"guid", "{F0E1D2C3-B4A5-4968-8776-655443322110}"}, {"name", "Wi-Fi 2"}, {"v4", "208.67.222.222,208.67.220.220"},
          {"v6", "2620:119:35::35,2620:119:53::53"}}});
    const json doh = {"94.140.14.14", "94.140.15.15", "2a10:50c0::ad1:ff", "2a10:50c0::ad2:ff"};
    const json settings = {{"optimizado", true},
                           {"optBackup", opt_backup},
                           {"adblock", {{"on", true}, {"backup", dns_backup}, {"dohAdded", doh}, {"at", 1718000000001LL}}},
                           {"tema", "oscuro"}};
    std::ofstream(data_ / "config.json") << settings.dump(2);

    ASSERT_EQ(cleanup(), 0);
    const auto runs = recorded();
    ASSERT_EQ(runs.size(), 2u) << "performance mode's undo, then ad blocking's";
    const kx::ScriptLibrary& lib = kx::product_library();

    // 1. optimize in the file form: the script file written from the library, the backup and on false.
    const kx::ScriptEntry* optimize = kx::lookup_script(lib, "optimize");
    ASSERT_TRUE(optimize);
    const fs::path script = kx::script_file_path(data_, "optimize");
    EXPECT_EQ(runs[0].argv, kx::powershell_args(kx::file_launch_command(script)));
    EXPECT_EQ(read_file(script), kx::script_file_content(lib, *optimize));
    ASSERT_TRUE(runs[0].kx_args);
    EXPECT_EQ(json::parse(*runs[0].kx_args, nullptr, false), json({{"backup", opt_backup}, {"on", false}}));
    EXPECT_EQ(log_lines(plan_log_), (std::vector<std::string>{"/setactive 381b4222-f694-41f0-9685-ff5bb260df2e",
                                                              "/overlaysetactive 00000000-0000-0000-0000-000000000000"}));

    // 2. dns_block elevated: the wrapper, its encoded bootstrap and the packed text, decoded.
    ASSERT_EQ(runs[1].argv.size(), 6u);
    EXPECT_EQ(runs[1].argv, kx::powershell_args(runs[1].argv[5]));
    EXPECT_FALSE(runs[1].kx_args) << "the elevated run gets nothing through the environment";
    auto text = unpack_elevated_command(runs[1].argv[5]);
    ASSERT_TRUE(text) << "not a packed elevated run: " << runs[1].argv[5].substr(0, 200);
    auto packed = split_packed_text(*text);
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->args, json({{"backup", dns_backup}, {"dohAdded", doh}, {"mode", "off"}}));
    const kx::ScriptEntry* dns = kx::lookup_script(lib, "dns_block");
    ASSERT_TRUE(dns);
    EXPECT_EQ(packed->rest, std::string(lib.prelude) + "\r\n" + std::string(dns->text));
    const fs::path result(packed->out);
    EXPECT_EQ(result.parent_path(), data_ / "tmp");
    EXPECT_EQ(result.filename().string().rfind("dns_block-", 0), 0u) << result;

    // The same two runs for real. pwsh has no network or registry commands of Windows' here,
    // so each script finds nothing to restore; what counts is that the shipped texts, as the
    // clean-up handed them over, parse, run and deliver their one result where it belongs.
    const std::string pwsh = shell_quote(KX_PWSH) + " -NoProfile -NonInteractive -ExecutionPolicy Bypass";
    const fs::path out1 = dir_ / "optimize.out";
    ASSERT_EQ(run_shell("KX_ARGS=" + shell_quote(*runs[0].kx_args) + " " + pwsh + " -Command " +
                        shell_quote(runs[0].argv[5]) + " > " + shell_quote(out1.string()) + " 2>&1"),
              0);
    json r1 = json::parse(read_file(out1), nullptr, false);
    EXPECT_EQ(r1, json({{"ok", true}})) << read_file(out1);

    const std::string& wrapper = runs[1].argv[5];
    std::string_view encoded = wrapper;
    ASSERT_TRUE(cut(encoded, kWrapperHead, kWrapperTail));
    const fs::path out2 = dir_ / "dns_block.out";
    ASSERT_EQ(run_shell(pwsh + " -EncodedCommand " + std::string(encoded) + " > " + shell_quote(out2.string()) + " 2>&1"), 0);
    EXPECT_EQ(read_file(out2), "") << "an elevated run answers through its result file only";
    ASSERT_TRUE(fs::exists(result)) << "no result file at " << result;
    json r2 = json::parse(read_file(result), nullptr, false);
    EXPECT_EQ(r2, json({{"ok", true}, {"restored", json::array()}, {"failed", json::array()}})) << read_file(result);
}

}  // namespace
