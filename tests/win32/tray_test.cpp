// The notification-area icon under Wine's task bar (a display is needed): the icon is
// added with its picture, tooltip and menu, mouse messages become the program's events,
// the menu hands back the chosen entry, and the icon comes back after Explorer forgets
// it. Wine does not show balloon pop-ups, so enter/leave (NIN_POPUPOPEN/CLOSE) are only
// checked as a mapping.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <deque>

#include "platform/win32/tray_icon.hpp"

namespace {

using namespace kx::platform;
using namespace kx::platform::win32;

// A 4 x 4 blue PNG.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x04\x08\x06\x00\x00"
    "\x00\xa9\xf1\x9e\x7e\x00\x00\x00\x12\x49\x44\x41\x54\x78\x9c\x63\x50\x0c\xfe\xf3\x1f\x19\x33\x90\x2e\x00\x00\x12"
    "\x57\x26\xf1\x97\x57\x8b\x97\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    75);

// Runs posted work when told to, on the test's own thread.
class QueueShell final : public WindowShell {
public:
    int run() override { return 0; }
    void post(std::function<void()> fn) override { queue.push_back(std::move(fn)); }
    void emit(const std::string&, const nlohmann::json&) override {}
    void exit(int) override {}
    void show_main() override {}
    void hide_main() override {}
    void minimize_main() override {}
    bool toggle_max_main() override { return false; }
    bool is_max_main() const override { return false; }
    void set_main_icon(const RgbaImage&) override {}
    void drain() {
        while (!queue.empty()) {
            auto fn = std::move(queue.front());
            queue.pop_front();
            fn();
        }
    }
    std::deque<std::function<void()>> queue;
};

TraySpec request() {
    TraySpec s;
    s.id = "main";
    s.png = kPng;
    s.tooltip = "Vorquel Vardelo";
    s.menu = {{"open", "Abrir Vorquel Vardelo"}, {"shop", "Tienda online Vorquel"}, {"exit", "Salir"}};
    return s;
}

bool icon_present(HWND hwnd) {
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = hwnd;
    nid.uID = 1;
    nid.uFlags = NIF_TIP;
    wcscpy(nid.szTip, L"probe");
    return ::Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

TEST(TrayEvents, NotificationsMapToTheProgramsEvents) {
    using K = TrayEvent::Kind;
    struct Case {
        UINT msg;
        bool event;
        K kind;
        TrayButton button;
        bool released;
    } cases[] = {
        {WM_LBUTTONDOWN, true, K::click, TrayButton::left, false},
        {WM_LBUTTONUP, true, K::click, TrayButton::left, true},
        {WM_RBUTTONDOWN, true, K::click, TrayButton::right, false},
        {WM_RBUTTONUP, true, K::click, TrayButton::right, true},
        {WM_MBUTTONUP, true, K::click, TrayButton::middle, true},
        {NIN_KEYSELECT, true, K::click, TrayButton::left, true},
        {WM_LBUTTONDBLCLK, true, K::double_click, TrayButton::left, false},
        {WM_MOUSEMOVE, true, K::move, TrayButton::left, false},
        {NIN_POPUPOPEN, true, K::enter, TrayButton::left, false},
        {NIN_POPUPCLOSE, true, K::leave, TrayButton::left, false},
        {NIN_SELECT, false, K::click, TrayButton::left, false},
        {WM_CONTEXTMENU, false, K::click, TrayButton::left, false},
        {NIN_BALLOONSHOW, false, K::click, TrayButton::left, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msg);
        auto ev = tray_event_for(c.msg);
        ASSERT_EQ(ev.has_value(), c.event);
        if (!ev) continue;
        EXPECT_EQ(ev->kind, c.kind);
        EXPECT_EQ(ev->button, c.button);
        EXPECT_EQ(ev->released, c.released);
    }
    EXPECT_TRUE(tray_opens_menu(WM_CONTEXTMENU, false));
    EXPECT_FALSE(tray_opens_menu(NIN_SELECT, false));
    EXPECT_TRUE(tray_opens_menu(NIN_SELECT, true));
    EXPECT_FALSE(tray_opens_menu(WM_LBUTTONUP, false));
}

TEST(TrayEvents, TooltipAndLabelsAreShownAsWritten) {
    EXPECT_EQ(tray_tip(""), L"");
    EXPECT_EQ(tray_tip("Salud: 87 — bien"), L"Salud: 87 — bien");
    EXPECT_EQ(tray_tip(std::string(300, 'x')).size(), 127u);
    // 126 letters then an emoji (two UTF-16 units): the pair is not cut in half.
    auto cut = tray_tip(std::string(126, 'a') + "\xF0\x9F\x98\x80");
    EXPECT_EQ(cut.size(), 126u);
    EXPECT_EQ(menu_label("Salir"), L"Salir");
    EXPECT_EQ(menu_label("A&B"), L"A&&B");
}

TEST(Tray, IconIsAddedChangedAndRemoved) {
    QueueShell shell;
    std::vector<TrayEvent> events;
    TrayHandlers h;
    h.event = [&](const TrayEvent& e) { events.push_back(e); };
    HWND window = nullptr;
    {
        auto icon = make_tray_icon(shell, request(), h);
        EXPECT_EQ(icon->id(), "main");
        auto probe = probe_tray(*icon);
        window = probe.window;
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(probe.shown) << "Wine's task bar refused the icon";
        EXPECT_TRUE(icon_present(window));

        // The menu: three entries in order, no separators.
        ASSERT_EQ(::GetMenuItemCount(probe.menu), 3);
        wchar_t label[64];
        const wchar_t* want[] = {L"Abrir Vorquel Vardelo", L"Tienda online Vorquel", L"Salir"};
        for (int i = 0; i < 3; ++i) {
            ASSERT_GT(::GetMenuStringW(probe.menu, i, label, 64, MF_BYPOSITION), 0);
            EXPECT_STREQ(label, want[i]);
        }

        // A picture that is not a PNG is refused and the icon stays; a PNG is taken.
        EXPECT_TRUE(icon->set_image("not a png").has_value());
        EXPECT_FALSE(icon->set_image(kPng).has_value());
        EXPECT_FALSE(icon->set_tooltip("").has_value());
        EXPECT_FALSE(icon->set_tooltip(std::string(400, 'z')).has_value());

        // What the task bar sends becomes the program's events, on the shell's thread.
        for (UINT m : {WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT, WM_RBUTTONUP})
            ::SendMessageW(window, probe.callback_message, 0, MAKELPARAM(m, 1));
        EXPECT_TRUE(events.empty()) << "handlers must wait for the shell's loop";
        shell.drain();
        ASSERT_EQ(events.size(), 3u);
        EXPECT_TRUE(events[1].kind == TrayEvent::Kind::click && events[1].button == TrayButton::left && events[1].released);
        EXPECT_EQ(events[2].button, TrayButton::right);

        // Explorer restarted and forgot the icon: "TaskbarCreated" brings it back.
        NOTIFYICONDATAW nid{};
        nid.cbSize = sizeof nid;
        nid.hWnd = window;
        nid.uID = 1;
        ASSERT_TRUE(::Shell_NotifyIconW(NIM_DELETE, &nid));
        EXPECT_FALSE(icon_present(window));
        ::SendMessageW(window, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
        EXPECT_TRUE(icon_present(window));
    }
    // Gone with its object.
    EXPECT_FALSE(::IsWindow(window));
}

UINT_PTR g_pick_timer = 0, g_give_up_timer = 0;

TEST(Tray, TheContextMenuHandsBackTheChosenEntry) {
    QueueShell shell;
    std::vector<std::string> chosen;
    TrayHandlers h;
    h.menu = [&](const std::string& id) { chosen.push_back(id); };
    auto icon = make_tray_icon(shell, request(), h);
    auto probe = probe_tray(*icon);
    ASSERT_NE(probe.window, nullptr);

    // While the menu runs its own loop, choose the second entry with the keyboard; and
    // never let the test hang on a menu that stays open.
    g_pick_timer = ::SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(nullptr, id);
        HWND menu = ::FindWindowW(L"#32768", nullptr);
        if (!menu) return;
        ::PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        ::PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        ::PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    });
    g_give_up_timer = ::SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(nullptr, id);
        ::EndMenu();
    });
    ::SendMessageW(probe.window, probe.callback_message, MAKEWPARAM(100, 100), MAKELPARAM(WM_CONTEXTMENU, 1));
    ::KillTimer(nullptr, g_give_up_timer);
    shell.drain();
    ASSERT_EQ(chosen.size(), 1u) << "the menu did not return an entry";
    EXPECT_EQ(chosen[0], "shop");
}

TEST(Tray, APictureThatIsNotAPngFailsTheStart) {
    QueueShell shell;
    TraySpec s = request();
    s.png = "GIF89a";
    EXPECT_THROW(make_tray_icon(shell, s, {}), std::runtime_error);
}

}  // namespace
