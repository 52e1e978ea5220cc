// The process's life through the real binary: deep links on the first and on a second
// launch, the single instance, closing that only hides, --tray, the tray's exit while
// hidden, and --uninstall-cleanup.
#include <gtest/gtest.h>

#include "desktop_model.hpp"
#include "engine/launch_forms.hpp"
#include "engine/script_library.hpp"
#include "platform/app_identity.hpp"

namespace {

using namespace kx::test;

TEST(HostLifecycle, FirstLaunchKeepsItsPageUntilTaken) {
    HostProcess host({"vorquel-mantenimiento:open?page=limpieza"});
    EXPECT_EQ(host.invoke("take_page"), json({{"ok", "limpieza"}}));
    EXPECT_EQ(host.invoke("take_page"), json({{"ok", nullptr}}));
    json w = model(host)["window"];
    EXPECT_TRUE(w["visible"]);
    EXPECT_TRUE(w["focused"]);
    EXPECT_EQ(w["iconWidth"], 512) << "the shield is the window icon";
}

TEST(HostLifecycle, SecondLaunchHandsItsDeepLinkToTheRunningInstance) {
    HostProcess first;
    EXPECT_EQ(first.invoke("take_page"), json({{"ok", nullptr}}));
    first.invoke("win_hide");
    ASSERT_FALSE(model(first)["window"]["visible"]);
    EventStream events(first);

    HostProcess second({"--tray", "vorquel-mantenimiento:open?page=salud&from=toast"}, {}, first.local_app_data());
    EXPECT_EQ(second.wait_exit(), 0) << "the second process hands over and ends";
    ASSERT_TRUE(wait_until([&] { return events.text().find("open-page") != std::string::npos; }));
    EXPECT_NE(events.text().find("event: open-page\ndata: \"salud\"\n\n"), std::string::npos) << events.text();
    EXPECT_EQ(first.invoke("take_page"), json({{"ok", "salud"}}));
    EXPECT_EQ(first.invoke("take_page"), json({{"ok", nullptr}}));
    json w = model(first)["window"];
    EXPECT_TRUE(w["visible"]) << "shown, although the second launch said --tray";
    EXPECT_TRUE(w["focused"]);
    EXPECT_FALSE(first.invoke("app_info")["ok"]["launchedAtLogin"]);
}

TEST(HostLifecycle, SecondLaunchWithoutLinkOnlyShowsTheWindow) {
    HostProcess first({"--tray"});
    ASSERT_FALSE(model(first)["window"]["visible"]);
    EventStream events(first);
    HostProcess second({"vorquel-mantenimiento-no:open?page=salud", "VORQUEL-MANTENIMIENTO:open?page=x"}, {},
                       first.local_app_data());
    EXPECT_EQ(second.wait_exit(), 0);
    ASSERT_TRUE(wait_until([&] { return model(first)["window"]["visible"].get<bool>(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(events.text().find("open-page"), std::string::npos) << "no event without a deep link";
    EXPECT_EQ(first.invoke("take_page"), json({{"ok", nullptr}}));
}

TEST(HostLifecycle, EmptyPageIsStillAPage) {
    HostProcess first;
    EventStream events(first);
    HostProcess second({"vorquel-mantenimiento:"}, {}, first.local_app_data());
    EXPECT_EQ(second.wait_exit(), 0);
    ASSERT_TRUE(wait_until([&] { return events.text().find("open-page") != std::string::npos; }));
    EXPECT_NE(events.text().find("data: \"\"\n"), std::string::npos) << events.text();
    EXPECT_EQ(first.invoke("take_page"), json({{"ok", ""}}));
}

TEST(HostLifecycle, TrayStartStaysHiddenAndReportsLoginLaunch) {
    std::uint64_t before = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    HostProcess host({"--tray"});
    json w = model(host)["window"];
    EXPECT_FALSE(w["visible"]);
    json boot = host.invoke("boot_info")["ok"];
    EXPECT_TRUE(boot["launchedAtLogin"]);
    EXPECT_GE(boot["appStartMs"].get<std::uint64_t>(), before);
    EXPECT_TRUE(host.invoke("app_info")["ok"]["launchedAtLogin"]);
    EXPECT_EQ(model(host)["tray"]["tooltip"], "Vorquel Vardelo");
}

// The boot monitor of a --tray start on scripted processor times (the stand-in reads
// them from KX_PROC_STAT): two busy seconds, then calm. Five calm seconds later readyMs
// marks the start of the calm, about two seconds after the monitor began. A start
// without --tray on the same calm machine never gets a readyMs.
TEST(HostLifecycle, TrayStartMeasuresTheBootOnScriptedProcessorTimes) {
    fs::path dir = make_temp_dir("kx-boot");
    // user nice system idle, in clock ticks; the last sample repeats: no time passes,
    // which counts as calm.
    std::ofstream(dir / "stat") << "cpu 0 0 0 0\ncpu 100 0 0 0\ncpu 200 0 0 0\ncpu 200 0 0 100\n";
    const std::map<std::string, std::string> env = {{"KX_PROC_STAT", (dir / "stat").string()}};
    HostProcess tray({"--tray"}, env), plain({}, env);

    json boot = tray.invoke("boot_info")["ok"];
    EXPECT_TRUE(boot["readyMs"].is_null()) << "not quiet yet: " << boot;
    ASSERT_TRUE(wait_until([&] { return !tray.invoke("boot_info")["ok"]["readyMs"].is_null(); }, std::chrono::seconds(30)))
        << "the monitor of a --tray start never filled the boot record";
    boot = tray.invoke("boot_info")["ok"];
    const auto start = boot["appStartMs"].get<std::uint64_t>(), ready = boot["readyMs"].get<std::uint64_t>();
    EXPECT_FALSE(boot["timedOut"]);
    EXPECT_GE(ready, start + 2000) << "two busy seconds come before the calm";
    EXPECT_LE(ready, start + 2000 + 3000) << "the calm began two seconds after the monitor";

    json b2 = plain.invoke("boot_info")["ok"];
    EXPECT_FALSE(b2["launchedAtLogin"]);
    EXPECT_TRUE(b2["readyMs"].is_null()) << "no monitor without --tray, after more than five calm seconds";
    EXPECT_FALSE(b2["timedOut"]);
    fs::remove_all(dir);
}

TEST(HostLifecycle, ClosingOnlyHidesAndExitWorksWhileHidden) {
    HostProcess host;
    ASSERT_TRUE(act(host, "window", "close"));
    EXPECT_FALSE(model(host)["window"]["visible"]);
    EXPECT_EQ(host.invoke("take_page"), json({{"ok", nullptr}})) << "still running";

    // Right click opens the menu (and does not show the window); "Salir" ends the process.
    ASSERT_TRUE(act(host, "tray", {{"event", "click"}, {"button", "right"}, {"state", "up"}}));
    json m = model(host);
    EXPECT_TRUE(m["tray"]["menuOpen"]);
    EXPECT_FALSE(m["window"]["visible"]);
    act(host, "tray", {{"menu", "exit"}});
    EXPECT_EQ(host.wait_exit(), 0);
}

TEST(HostLifecycle, QuitEndsWithCodeZero) {
    HostProcess host;
    EXPECT_EQ(host.invoke("quit"), json({{"ok", nullptr}}));
    EXPECT_EQ(host.wait_exit(), 0);
}

// --uninstall-cleanup runs without window, tray or single instance, even beside a
// running instance: with nothing on it starts nothing; with performance mode on it
// switches the plan back to the user's and starts the undo script only when the
// product carries it (which scripts, with which arguments: the unit tests).
TEST(HostLifecycle, UninstallCleanup) {
    fs::path dir = make_temp_dir("kx-cleanup");
    fs::path ps_log = dir / "powershell.log", plan_log = dir / "powercfg.log";
    fs::path ps = write_recorder(dir, "pwsh-recorder", ps_log), plan = write_recorder(dir, "powercfg-recorder", plan_log);
    fs::path data = dir / kx::kAppId;
    fs::create_directories(data);
    auto cleanup = [&] {
        fs::remove(ps_log);
        fs::remove(plan_log);
        std::string cmd = "LOCALAPPDATA='" + dir.string() + "' KX_POWERSHELL='" + ps.string() + "' KX_POWERCFG='" +
                          plan.string() + "' KX_SHELL=headless '" + KX_HOST_BINARY + "' --uninstall-cleanup";
        int rc = std::system(cmd.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    auto carried = [](const char* script) { return kx::lookup_script(kx::product_library(), script) ? 1u : 0u; };
    HostProcess running({}, {}, dir);
    EXPECT_EQ(cleanup(), 0);
    EXPECT_TRUE(log_lines(ps_log).empty()) << "nothing on: nothing started";
    EXPECT_TRUE(log_lines(plan_log).empty());

    std::ofstream(data / "config.json") << R"({"optimizado": true, "optBackup": {"powerScheme": "11111111-2222-3333-4444-555555555555"}})";
    EXPECT_EQ(cleanup(), 0);
    EXPECT_EQ(log_lines(plan_log), (std::vector<std::string>{"/setactive 11111111-2222-3333-4444-555555555555",
                                                             "/overlaysetactive 00000000-0000-0000-0000-000000000000"}));
    EXPECT_EQ(log_lines(ps_log).size(), carried("optimize"));

    std::ofstream(data / "config.json") << R"({"adblock": {"on": true, "backup": {}}})";
    EXPECT_EQ(cleanup(), 0);
    EXPECT_TRUE(log_lines(plan_log).empty()) << "the plan is performance mode's alone";
    // An elevated run whose packed command is over the limit is refused before it starts.
    const kx::ScriptEntry* dns = kx::lookup_script(kx::product_library(), "dns_block");
    const json dns_args = {{"backup", json::object()}, {"dohAdded", nullptr}, {"mode", "off"}};
    const bool fits = dns && kx::packed_launch_command(kx::product_library(), *dns, dns_args,
                                                       data / "tmp" / "dns_block-1746000000000.out.json");
    EXPECT_EQ(log_lines(ps_log).size(), fits ? 1u : 0u);
    EXPECT_EQ(running.invoke("take_page"), json({{"ok", nullptr}})) << "the running instance is untouched";
    fs::remove_all(dir);
}

}  // namespace
