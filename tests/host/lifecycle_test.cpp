// The process's life through the real binary: deep links on the first and on a second
// launch, the single instance, closing that only hides, --tray, the tray's exit while
// hidden, and --uninstall-cleanup.
#include <gtest/gtest.h>

#include "desktop_model.hpp"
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
    EXPECT_TRUE(boot["readyMs"].is_null() || boot["readyMs"].is_number_unsigned()) << boot;
    EXPECT_TRUE(host.invoke("app_info")["ok"]["launchedAtLogin"]);
    EXPECT_EQ(model(host)["tray"]["tooltip"], "Vorquel Vardelo");

    HostProcess plain;
    json b2 = plain.invoke("boot_info")["ok"];
    EXPECT_FALSE(b2["launchedAtLogin"]);
    EXPECT_TRUE(b2["readyMs"].is_null()) << "no monitor without --tray";
    EXPECT_FALSE(b2["timedOut"]);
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
// running instance, and with nothing on starts nothing.
TEST(HostLifecycle, UninstallCleanup) {
    fs::path dir = make_temp_dir("kx-cleanup");
    fs::path log = dir / "runs.log";
    fs::path ps = write_recorder(dir, "pwsh-recorder", log), plan = write_recorder(dir, "powercfg-recorder", log);
    fs::path data = dir / kx::kAppId;
    fs::create_directories(data);
    auto cleanup = [&] {
        std::string cmd = "LOCALAPPDATA='" + dir.string() + "' KX_POWERSHELL='" + ps.string() + "' KX_POWERCFG='" +
                          plan.string() + "' KX_SHELL=headless '" + KX_HOST_BINARY + "' --uninstall-cleanup";
        int rc = std::system(cmd.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    HostProcess running({}, {}, dir);
    EXPECT_EQ(cleanup(), 0);
    EXPECT_TRUE(log_lines(log).empty()) << "nothing on: nothing started";

    std::ofstream(data / "config.json") << R"({"optimizado": true, "optBackup": {"powerScheme": "11111111-2222-3333-4444-555555555555"}})";
    EXPECT_EQ(cleanup(), 0);
    auto runs = log_lines(log);
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[runs.size() - 2], "/setactive 11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(runs.back(), "/overlaysetactive 00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(running.invoke("take_page"), json({{"ok", nullptr}})) << "the running instance is untouched";
    fs::remove_all(dir);
}

}  // namespace
