// The tray's colour choice and its menu and click rules, against a recording shell.
#include <gtest/gtest.h>

#include "host/pictures.hpp"
#include "host/tray.hpp"

namespace {

using kx::platform::TrayButton;
using kx::platform::TrayEvent;

// Stands in for the window shell. Each call that emits, exits, shows, hides, minimizes or sets the
// icon appends one text to calls, so a test can compare the whole sequence with a single vector.
// post runs its function at once, so posted work is recorded before the call under test returns.
struct RecordingShell : kx::platform::WindowShell {
    std::vector<std::string> calls;
    int run() override { return 0; }
    void post(std::function<void()> fn) override { fn(); }
    void emit(const std::string& e, const nlohmann::json&) override { calls.push_back("emit " + e); }
    void exit(int code) override { calls.push_back("exit " + std::to_string(code)); }
    void show_main() override { calls.push_back("show"); }
    void hide_main() override { calls.push_back("hide"); }
    void minimize_main() override { calls.push_back("minimize"); }
    bool toggle_max_main() override { return false; }
    bool is_max_main() const override { return false; }
    void set_main_icon(const kx::platform::RgbaImage&) override { calls.push_back("icon"); }
};

TEST(Tray, OnlyExactRedAndAmberSelectABadge) {
    struct Case {
        const char* color;
        std::string_view picture;
    } cases[] = {
        {"red", kx::kTrayRed},      {"amber", kx::kTrayAmber}, {"green", kx::kTrayShield}, {"blue", kx::kTrayShield},
        {"", kx::kTrayShield},      {"Red", kx::kTrayShield},  {"AMBER", kx::kTrayShield}, {"red ", kx::kTrayShield},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color);
        std::string_view got = kx::tray_picture_for(c.color);
        ASSERT_FALSE(got.empty());
        // Compares data pointers, not contents, so a case passes only if tray_picture_for hands
        // back that very embedded picture. Matching is exact and case-sensitive: "Red", "AMBER",
        // "red " and the empty string all fall back to the shield, as do other colours.
        EXPECT_EQ(got.data(), kx::embedded_picture(c.picture).data());
    }
}

TEST(Tray, SpecStartsWithThePlainShieldAndTheThreeEntries) {
    auto request = kx::tray_spec();
    EXPECT_EQ(request.id, "main");
    EXPECT_EQ(request.tooltip, "Vorquel Vardelo");
    EXPECT_EQ(request.png.data(), kx::embedded_picture(kx::kTrayShield).data());
    // Left click is not taken by the menu, which leaves it free for the show-window rule tested
    // below.
    EXPECT_FALSE(request.menu_on_left_click);
    ASSERT_EQ(request.menu.size(), 3u);
    EXPECT_EQ(request.menu[0].id, "open");
    EXPECT_EQ(request.menu[0].label, "Abrir Vorquel Vardelo");
    EXPECT_EQ(request.menu[1].id, "shop");
    EXPECT_EQ(request.menu[1].label, "Tienda online Vorquel");
    EXPECT_EQ(request.menu[2].id, "exit");
    EXPECT_EQ(request.menu[2].label, "Salir");
    EXPECT_EQ(std::string(kx::kShopLink).rfind("https://", 0), 0u) << "the allow-listed opener takes it";
    EXPECT_NE(std::string(kx::kShopLink).find("/?utm_source=vorquel-vardelo"), std::string::npos);
}

TEST(Tray, OnlyALeftReleaseShowsTheWindow) {
    struct Case {
        const char* name;
        TrayEvent event;
        // The third field of each event is true for a release and false for a press, as the case
        // names show.
        bool shows;
    } cases[] = {
        {"left release", {TrayEvent::Kind::click, TrayButton::left, true}, true},
        {"left press", {TrayEvent::Kind::click, TrayButton::left, false}, false},
        {"right release", {TrayEvent::Kind::click, TrayButton::right, true}, false},
        {"middle release", {TrayEvent::Kind::click, TrayButton::middle, true}, false},
        {"double click", {TrayEvent::Kind::double_click, TrayButton::left, true}, false},
        {"enter", {TrayEvent::Kind::enter, TrayButton::left, true}, false},
        {"move", {TrayEvent::Kind::move, TrayButton::left, true}, false},
        {"leave", {TrayEvent::Kind::leave, TrayButton::left, true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingShell shell;
        kx::on_tray_event(shell, c.event);
        // A fresh shell per case keeps calls from leaking between cases. Only a left-button click
        // whose third field is true records exactly one "show". Every other kind or button,
        // including a left double click, records nothing at all.
        EXPECT_EQ(shell.calls, c.shows ? std::vector<std::string>{"show"} : std::vector<std::string>{});
    }
}

TEST(Tray, MenuEntries) {
    struct Case {
        const char* id;
        std::vector<std::string> calls;
    } cases[] = {{"open", {"show"}}, {"exit", {"exit 0"}}, {"Exit", {}}, {"unknown", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        RecordingShell shell;
        // Menu ids are compared exactly: "Exit" and unknown ids make no shell call, while "open"
        // shows the window and "exit" exits with code 0.
        kx::on_tray_menu(shell, c.id);
        EXPECT_EQ(shell.calls, c.calls);
    }
}

}  // namespace
