// Desktop commands through the real binary: links, Explorer, saved pictures, the window
// buttons, the tray's colours and clicks, and power plans.
#include <gtest/gtest.h>

#include "desktop_model.hpp"

namespace {

using namespace kx::test;

// Reads a file from the source tree's resources folder as raw bytes, so its hash can be compared
// with the tray picture the host reports.
std::string resource(const std::string& name) { return read_file(fs::path(KX_SOURCE_DIR) / "resources" / name); }

// Each test gets a fresh temporary folder holding the shared run log and the config folder that
// XDG_CONFIG_HOME points at, and the whole folder is removed afterwards.
class HostDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = make_temp_dir("kx-desktop");
        log_ = dir_ / "runs.log";
        fs::create_directories(dir_ / "config");
    }
    void TearDown() override { fs::remove_all(dir_); }
    // try_emplace keeps any value the caller passed in `more`, so one test can swap a single tool
    // (a missing opener, a slow powercfg) while the rest keep these defaults. Both default
    // recorders append to the same log_. The powercfg recorder exits 1 on any run whose second
    // argument starts with 8c5e7fda.
    std::map<std::string, std::string> env(std::map<std::string, std::string> more = {}) {
        more.try_emplace("KX_OPENER", write_recorder(dir_, "opener", log_).string());
        more.try_emplace("KX_POWERCFG", write_recorder(dir_, "powercfg", log_, "8c5e7fda").string());
        more.try_emplace("XDG_CONFIG_HOME", (dir_ / "config").string());
        return more;
    }
    fs::path dir_, log_;
};

TEST_F(HostDesktop, OpenExternalStartsTheHandlerOnlyForAllowedLinks) {
    HostProcess host({}, env());
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://vorquel.com.ar/tienda", true}, {"ms-settings:windowsupdate", true}, {"mailto:hola@vorquel.com.ar", true},
        {"http://example.org/a b", true},        {"HTTPS://vorquel.com.ar", false},   {"ftp://x.org", false},
        {"file:///etc/passwd", false},           {"", false},
    };
    // Only allowed links are expected in the log, in the order they were sent.
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        json r = host.invoke("open_external", {{"url", c.url}});
        if (c.allowed) {
            EXPECT_EQ(r, json({{"ok", nullptr}}));
            expected.push_back(c.url);
            // Waiting for each allowed link's line before the next call ties every new line to one
            // link; a refused link that started the opener would show up as an extra line.
            ASSERT_TRUE(wait_until([&] { return log_lines(log_).size() == expected.size(); }));
        } else {
            EXPECT_EQ(r, json({{"err", "enlace no permitido"}}));
        }
    }
    // Leaves time for a late, unwanted start to reach the log before the final count.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto lines = log_lines(log_);
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected) << "one start per allowed link, none for refused ones";
    // A call with no url field is refused as well.
    EXPECT_TRUE(host.invoke("open_external", json::object()).contains("err"));
}

TEST_F(HostDesktop, OpenerThatCannotStartReportsTheSystemText) {
    // The opener path points at a file that does not exist, so starting it fails with the system's
    // not-found error.
    HostProcess host({}, env({{"KX_OPENER", (dir_ / "missing-opener").string()}}));
    json r = host.invoke("open_external", {{"url", "https://vorquel.com.ar/"}});
    ASSERT_TRUE(r.contains("err"));
    EXPECT_NE(r["err"].get<std::string>().find("(os error 2)"), std::string::npos) << r;
    // reveal fails with the same system text, so it too starts the program named by KX_OPENER.
    r = host.invoke("reveal", {{"path", "/tmp/x.png"}});
    EXPECT_NE(r["err"].get<std::string>().find("(os error 2)"), std::string::npos) << r;
}

TEST_F(HostDesktop, RevealDropsDoubleQuotes) {
    HostProcess host({}, env());
    // The opener gets the folder holding the file, not the file: "/srv/\"Mis\" fotos/card.png"
    // becomes "/srv/Mis fotos".
    EXPECT_EQ(host.invoke("reveal", {{"path", "/srv/\"Mis\" fotos/card.png"}}), json({{"ok", nullptr}}));
    ASSERT_TRUE(wait_until([&] { return !log_lines(log_).empty(); }));
    EXPECT_EQ(log_lines(log_), std::vector<std::string>{"/srv/Mis fotos"}) << "the file's folder, quotes removed";
}

TEST_F(HostDesktop, SavePngNamesAndFolders) {
    fs::path pictures = dir_ / "Imágenes";
    // user-dirs.dirs names the pictures folder; saves go into a subfolder of it.
    std::ofstream(dir_ / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"" << pictures.string() << "\"\n";
    HostProcess host({}, env());
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {{"salud-2025_05", "salud-2025_05.png"}, {"  ñandú  ", "and.png"}, {" áé ñ ", "vorquel.png"}, {"..\\..\\x", "x.png"}, {"../../y", "y.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The data-URL prefix is stripped before decoding; the payload decodes to the 8-byte PNG
        // signature checked below.
        json r = host.invoke("save_png", {{"b64", "data:image/png;base64,iVBORw0KGgo="}, {"name", c.name}});
        ASSERT_TRUE(r.contains("ok")) << r;
        EXPECT_EQ(r["ok"], (pictures / "Vorquel" / c.file).string());
        EXPECT_EQ(read_file(r["ok"].get<std::string>()), std::string("\x89PNG\r\n\x1a\n", 8));
    }
    // An empty payload still succeeds and writes an empty file at the same path as the first case.
    json twice = host.invoke("save_png", {{"b64", ""}, {"name", "salud-2025_05"}});
    EXPECT_EQ(fs::file_size(twice["ok"].get<std::string>()), 0u) << "the second save replaced the first";
    // An undecodable payload gives an error, and no file is left behind.
    json bad = host.invoke("save_png", {{"b64", "data:,###"}, {"name", "never"}});
    ASSERT_TRUE(bad.contains("err"));
    EXPECT_FALSE(fs::exists(pictures / "Vorquel" / "never.png"));
}

TEST_F(HostDesktop, SavePngWithoutPicturesFolderUsesTheDataFolder) {
    HostProcess host({}, env());
    // With no user-dirs.dirs the file goes under the host's data folder, and an empty name also
    // falls back to the default file name.
    json r = host.invoke("save_png", {{"b64", "data:image/png;base64,"}, {"name", ""}});
    EXPECT_EQ(r, json({{"ok", (host.data_folder() / "Vorquel" / "vorquel.png").string()}}));
}

TEST_F(HostDesktop, WindowButtons) {
    HostProcess host({}, env());
    EXPECT_EQ(host.invoke("win_is_max"), json({{"ok", false}}));
    // win_toggle_max answers with the new maximised state, so two toggles return true and then
    // false.
    EXPECT_EQ(host.invoke("win_toggle_max"), json({{"ok", true}}));
    EXPECT_EQ(host.invoke("win_is_max"), json({{"ok", true}}));
    EXPECT_EQ(host.invoke("win_toggle_max"), json({{"ok", false}}));
    EXPECT_EQ(host.invoke("win_minimize"), json({{"ok", nullptr}}));
    EXPECT_TRUE(model(host)["window"]["minimized"]);
    // A left click on the tray restores and focuses a minimised window...
    ASSERT_TRUE(act(host, "tray", {{"event", "click"}, {"button", "left"}, {"state", "up"}}));
    json w = model(host)["window"];
    EXPECT_FALSE(w["minimized"]);
    EXPECT_TRUE(w["focused"]);
    // ...and a hidden one; press events, double clicks and right clicks do not.
    EXPECT_EQ(host.invoke("win_hide"), json({{"ok", nullptr}}));
    // None of these five events shows a hidden window; the right click up is the one that opens
    // the menu, as checked after the loop.
    for (json ev : {json{{"event", "click"}, {"button", "left"}, {"state", "down"}}, json{{"event", "double_click"}},
                    json{{"event", "click"}, {"button", "right"}, {"state", "up"}}, json{{"event", "enter"}},
                    json{{"event", "click"}, {"button", "middle"}}}) {
        ASSERT_TRUE(act(host, "tray", ev));
        EXPECT_FALSE(model(host)["window"]["visible"]) << ev;
    }
    EXPECT_TRUE(model(host)["tray"]["menuOpen"]);
    // The menu's "open" entry is what finally shows the hidden window.
    ASSERT_TRUE(act(host, "tray", {{"menu", "open"}}));
    EXPECT_TRUE(model(host)["window"]["visible"]);
}

TEST_F(HostDesktop, TrayShopEntryOpensTheShopThroughTheAllowList) {
    HostProcess host({}, env());
    ASSERT_TRUE(act(host, "tray", {{"event", "click"}, {"button", "right"}}));
    ASSERT_TRUE(act(host, "tray", {{"menu", "shop"}}));
    ASSERT_TRUE(wait_until([&] { return !log_lines(log_).empty(); }));
    std::string link = log_lines(log_)[0];
    // rfind with position 0 only matches at the start, so this is a starts-with check.
    EXPECT_EQ(link.rfind("https://", 0), 0u) << link;
    EXPECT_NE(link.find("/?utm_source=vorquel-vardelo"), std::string::npos) << link;
}

TEST_F(HostDesktop, SetTrayChoosesThePictureByExactColour) {
    HostProcess host({}, env());
    // Pictures are compared by the SHA-256 of their bytes against the shipped resource files.
    const std::string plain = sha256_hex(resource("tray-shield.png")), red = sha256_hex(resource("tray-red.png")),
                      amber = sha256_hex(resource("tray-amber.png"));
    EXPECT_EQ(model(host)["tray"]["imageSha256"], plain) << "the plain shield from the start";
    struct Case {
        const char* color;
        const char* tip;
        std::string sha;
    } cases[] = {{"red", "Salud 41/100", red},  {"green", "Salud 90", plain}, {"amber", "", amber},
                 {"Red", "x", plain},           {"", "y", plain},            {"blue", "Calculando…", plain}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color);
        EXPECT_EQ(host.invoke("set_tray", {{"color", c.color}, {"tip", c.tip}}), json({{"ok", nullptr}}));
        json t = model(host)["tray"];
        EXPECT_EQ(t["imageSha256"], c.sha);
        EXPECT_EQ(t["tooltip"], c.tip);
    }
    // A call without tip is refused with a message naming the field, and the image stays plain
    // instead of turning red.
    json missing = host.invoke("set_tray", {{"color", "red"}});
    ASSERT_TRUE(missing.contains("err"));
    EXPECT_NE(missing["err"].get<std::string>().find("tip"), std::string::npos);
    EXPECT_EQ(model(host)["tray"]["imageSha256"], plain) << "a refused call changes nothing";
}

TEST_F(HostDesktop, PowerApplyAnswersBeforeTheSwitch) {
    // This recorder waits two seconds before it records its run.
    auto e = env({{"KX_POWERCFG", write_recorder(dir_, "slow-powercfg", log_, "8c5e7fda", 2).string()}});
    HostProcess host({}, e);
    EXPECT_EQ(host.invoke("power_apply", {{"mode", "max"}, {"original", nullptr}}), json({{"ok", nullptr}}));
    EXPECT_TRUE(log_lines(log_).empty()) << "answered before powercfg ran";
    ASSERT_TRUE(wait_until([&] { return log_lines(log_).size() == 3; }));
    // The first run's second argument starts with 8c5e7fda, so that recorder run exits 1; the
    // other two lines are the runs that follow that failed start.
    EXPECT_EQ(log_lines(log_), (std::vector<std::string>{"/setactive 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c",
                                                         "/setactive 381b4222-f694-41f0-9685-ff5bb260df2e",
                                                         "/overlaysetactive ded574b5-45a0-4f42-8737-46345c09c238"}));

    EXPECT_TRUE(host.invoke("power_apply", json::object()).contains("err"));
    // original must be text or null; a number is refused.
    EXPECT_TRUE(host.invoke("power_apply", {{"mode", "max"}, {"original", 5}}).contains("err"));
}

// Only the exact text "max" asks for the fastest plan; every other mode text means
// normal, the user's own plan with the Recommended overlay.
TEST_F(HostDesktop, PowerApplyModeText) {
    // This recorder has no failing prefix, so the "max" case logs a single run.
    HostProcess host({}, env({{"KX_POWERCFG", write_recorder(dir_, "powercfg-ok", log_).string()}}));
    const std::string user = "11111111-2222-3333-4444-555555555555";
    const std::vector<std::string> max = {"/setactive 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c"},
                                   normal = {"/setactive " + user, "/overlaysetactive 00000000-0000-0000-0000-000000000000"};
    struct Case {
        const char* mode;
        const std::vector<std::string>& runs;
    } cases[] = {{"max", max},     {"Max", normal},  {"MAX", normal}, {"max ", normal},
                 {" max", normal}, {"maximo", normal}, {"normal", normal}, {"", normal}};
    // seen marks where the current case's lines start in the shared log.
    std::size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("mode \"") + c.mode + "\"");
        EXPECT_EQ(host.invoke("power_apply", {{"mode", c.mode}, {"original", user}}), json({{"ok", nullptr}}));
        ASSERT_TRUE(wait_until([&] { return log_lines(log_).size() >= seen + c.runs.size(); }));
        // After the expected runs appear, a short pause lets any extra run land so the slice below
        // would show it.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // room for a run too many
        auto lines = log_lines(log_);
        // Compares only the lines this case added, from index seen to the end.
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(seen), lines.end()), c.runs);
        seen = lines.size();
    }
}

TEST_F(HostDesktop, WatcherAppliesTheWantedPlanAtStart) {
    fs::path data = dir_ / "ar.com.vorquel.mantenimiento";
    fs::create_directories(data);
    std::ofstream(data / "config.json") << R"({"optimizado": true, "optBackup": {"powerScheme": "11111111-2222-3333-4444-555555555555"}})";
    // dir_ is passed as the local app data folder, so the config written above sits in the folder
    // the host reads.
    HostProcess host({}, env(), dir_);
    json power = host.invoke("power_state")["ok"];
    // The expected runs depend on the machine's real power state: on battery the user's plan with
    // the zero overlay, otherwise the three runs of the max path.
    bool on_battery = power["hasBattery"] == true && power["ac"] == false;
    std::vector<std::string> expected =
        on_battery ? std::vector<std::string>{"/setactive 11111111-2222-3333-4444-555555555555",
                                              "/overlaysetactive 00000000-0000-0000-0000-000000000000"}
                   : std::vector<std::string>{"/setactive 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c",
                                              "/setactive 11111111-2222-3333-4444-555555555555",
                                              "/overlaysetactive ded574b5-45a0-4f42-8737-46345c09c238"};
    // Waits for at least the expected count, so an extra run still fails the exact comparison.
    ASSERT_TRUE(wait_until([&] { return log_lines(log_).size() >= expected.size(); }));
    EXPECT_EQ(log_lines(log_), expected);
}

}  // namespace
