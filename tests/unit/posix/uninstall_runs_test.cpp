// --uninstall-cleanup against a recording PowerShell: on the product's own library,
// which scripts it starts, in which form, with which arguments, read back from what was
// really started (the file form's script file and KX_ARGS; the elevated form's packed
// payload, decoded). The same table runs once more on the library without its two undo
// scripts: a script the library does not carry is never started. The ad-blocking undo
// carries the largest record the page keeps, so the product's dns_block is shown to fit
// the elevated form with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/launch_forms.hpp"
#include "engine/script_library.hpp"
#include "host/uninstall_cleanup.hpp"
#include "packed_command.hpp"
#include "platform/app_identity.hpp"
#include "scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using kx::json;
using kx::test::slurp;

struct Start {
    std::string script;
    bool elevated = false;
    json args;
    bool operator==(const Start& o) const { return script == o.script && elevated == o.elevated && args == o.args; }
};

std::ostream& operator<<(std::ostream& os, const Start& r) {
    return os << (r.elevated ? "elevated " : "") << r.script << " " << r.args.dump();
}

class UninstallRuns : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(log_);
        folder_ = root_.path() / kx::kAppId;
        fs::create_directories(folder_);
        // One folder a start, numbered in order: each argument in a file of its own
        // (bytes exact), and KX_ARGS when it was set.
        const fs::path recorder = root_.path() / "powershell";
        kx::test::spit(recorder, "#!/bin/sh\n"
                                 "d=\"" + kx::test::text(log_) + "/$(ls \"" + kx::test::text(log_) + "\" | wc -l)\"\n"
                                 "mkdir \"$d\"\n"
                                 "i=0\n"
                                 "for a in \"$@\"; do printf '%s' \"$a\" > \"$d/arg$i\"; i=$((i+1)); done\n"
                                 "if [ -n \"${KX_ARGS+set}\" ]; then printf '%s' \"$KX_ARGS\" > \"$d/env\"; fi\n");
        fs::permissions(recorder, fs::perms::owner_all);
        env_.set("LOCALAPPDATA", kx::test::text(root_.path()));
        env_.set("KX_POWERSHELL", kx::test::text(recorder));
    }

    // What each recorded start ran, identified from the library it was started with.
    std::vector<Start> recorded(const kx::ScriptLibrary& lib) {
        std::vector<Start> runs;
        const std::size_t n = static_cast<std::size_t>(std::distance(fs::directory_iterator(log_), {}));
        for (std::size_t i = 0; i < n; ++i) {
            const fs::path d = log_ / std::to_string(i);
            std::vector<std::string> argv;
            for (int k = 0; fs::exists(d / ("arg" + std::to_string(k))); ++k) argv.push_back(slurp(d / ("arg" + std::to_string(k))));
            runs.push_back(identify(lib, argv, fs::exists(d / "env") ? std::optional(slurp(d / "env")) : std::nullopt));
        }
        return runs;
    }

    Start identify(const kx::ScriptLibrary& lib, const std::vector<std::string>& argv, const std::optional<std::string>& env) {
        if (argv.size() != 6 || kx::powershell_args(argv[5]) != argv) {
            ADD_FAILURE() << "not a PowerShell run of ours: " << argv.size() << " arguments";
            return {};
        }
        const std::string& command = argv[5];
        for (const auto& e : lib.scripts) {
            // The file form: reads the script's file from the data folder; arguments in KX_ARGS.
            if (command == kx::file_launch_command(kx::script_file_path(folder_, e.name))) {
                EXPECT_EQ(slurp(kx::script_file_path(folder_, e.name)), kx::script_file_content(lib, e));
                EXPECT_TRUE(env) << "file form without KX_ARGS";
                return {std::string(e.name), false, json::parse(env.value_or("null"), nullptr, false)};
            }
        }
        auto text = kx::test::unpack_elevated_command(command);
        if (!text) {
            ADD_FAILURE() << "neither a file-form run of a library script nor a packed run: " << command.substr(0, 200);
            return {};
        }
        auto parts = kx::test::split_packed_text(*text);
        if (!parts) {
            ADD_FAILURE() << "packed text without its two assignments";
            return {};
        }
        const std::string tmp = kx::test::text(folder_ / "tmp") + "/";
        EXPECT_EQ(parts->out.substr(0, tmp.size()), tmp) << "the result comes back through the data folder's tmp";
        for (const auto& e : lib.scripts)
            if (parts->rest == std::string(lib.prelude) + "\r\n" + std::string(e.text)) return {std::string(e.name), true, parts->args};
        ADD_FAILURE() << "packed run of a script the library does not hold";
        return {};
    }

    std::vector<Start> run(const kx::ScriptLibrary& lib, const json& settings) {
        fs::remove_all(log_);
        fs::create_directories(log_);
        kx::test::spit(folder_ / "config.json", settings.dump(2));
        kx::run_uninstall_cleanup(lib, [](const std::string&, const std::string&) { return true; });
        return recorded(lib);
    }

    kx::test::ScratchFolder root_{"kx-uninstall-runs"};
    kx::test::ScopedEnv env_;
    fs::path log_ = root_.path() / "log", folder_;
};

TEST_F(UninstallRuns, ScriptsAndDecodedArgumentsForEachSettingsDocument) {
    const json opt_backup = {{"powerScheme", "11111111-2222-3333-4444-555555555555"}, {"visualFx", 1}};
    // The largest undo record the page keeps: four adapters with static servers of both
    // families (one name with an apostrophe), and the four encrypted-DNS servers it added.
    const json dns_backup = json::array(
        {{{"guid", "{3F1A2B4C-5D6E-4F70-8192-A3B4C5D6E7F8}"}, {"name", "Ethernet"}, {"v4", "192.168.1.10,8.8.8.8"},
          {"v6", "2001:4860:4860::8888"}},
         {{"guid", "{9C8B7A6D-5E4F-4321-ABCD-EF0123456789}"}, {"name", "Wi-Fi"}, {"v4", ""}, {"v6", ""}},
         {{"guid", "{0A1B2C3D-4E5F-4A6B-9C8D-7E6F5A4B3C2D}"}, {"name", "Ethernet 2 (José's)"}, {"v4", "1.1.1.1,1.0.0.1"},
          {"v6", ""}},
         {{"guid", "{F0E1D2C3-B4A5-4968-8776-655443322110}"}, {"name", "Wi-Fi 2"}, {"v4", "208.67.222.222,208.67.220.220"},
          {"v6", "2620:119:35::35,2620:119:53::53"}}});
    const json doh = {"94.140.14.14", "94.140.15.15", "2a10:50c0::ad1:ff", "2a10:50c0::ad2:ff"};
    const Start optimize_off{"optimize", false, {{"backup", opt_backup}, {"on", false}}};
    const Start dns_off{"dns_block", true, {{"backup", dns_backup}, {"dohAdded", doh}, {"mode", "off"}}};
    struct Case {
        const char* name;
        json settings;
        std::vector<Start> expected;  // in order, before leaving out what the library lacks
    } cases[] = {
        {"performance mode: optimize with the backup and on false", {{"optimizado", true}, {"optBackup", opt_backup}}, {optimize_off}},
        {"performance mode without a backup: null", {{"optimizado", true}}, {{"optimize", false, {{"backup", nullptr}, {"on", false}}}}},
        {"ad blocking: elevated dns_block off with what undoes it",
         {{"adblock", {{"on", true}, {"backup", dns_backup}, {"dohAdded", doh}, {"at", 5}}}}, {dns_off}},
        {"ad blocking without its backups: nulls",
         {{"adblock", {{"on", true}}}},
         {{"dns_block", true, {{"backup", nullptr}, {"dohAdded", nullptr}, {"mode", "off"}}}}},
        {"both: performance mode first", {{"optimizado", true}, {"optBackup", opt_backup},
                                           {"adblock", {{"on", true}, {"backup", dns_backup}, {"dohAdded", doh}}}},
         {optimize_off, dns_off}},
        {"neither on", {{"optimizado", "true"}, {"adblock", {{"on", 1}, {"backup", dns_backup}}}}, {}},
    };

    const kx::ScriptLibrary& product = kx::product_library();
    // A library without the undo scripts: what it does not carry is never started.
    kx::ScriptLibrary without = product;
    std::erase_if(without.scripts, [](const kx::ScriptEntry& e) { return e.name == "optimize" || e.name == "dns_block"; });

    const std::pair<const kx::ScriptLibrary*, const char*> libraries[] = {
        {&product, "the product's library"}, {&without, "the product's library without its undo scripts"}};
    for (const auto& [lib, label] : libraries) {
        SCOPED_TRACE(label);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<Start> expected;
            for (const auto& r : c.expected)
                if (kx::lookup_script(*lib, r.script)) expected.push_back(r);
            EXPECT_EQ(run(*lib, c.settings), expected);
        }
    }
}

}  // namespace
