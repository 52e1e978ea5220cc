// The main window under Wine, with a stand-in for the browser view (Wine has no
// WebView2): its frame, size and colour, closing that hides, the hop to the window
// thread, the page channel's framing, and what the user is told when the runtime is
// missing. Needs a display (ctest runs these under xvfb-run).
#include <gtest/gtest.h>
#include <windows.h>
#include <shellscalingapi.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "platform/win32/shell_window.hpp"
#include "platform/win32/webview2_runtime.hpp"
#include "support.hpp"

namespace {

using namespace kx::platform;
using namespace kx::platform::win32;
using json = nlohmann::json;

// Records everything the shell asks of its view. It also keeps the view's event callbacks, so a
// test can act as the page by calling log.events.message.
struct FakeViewLog {
    std::vector<std::string> posted;
    // Holds the thread that each post_json ran on, parallel to posted. It lets a test prove that
    // answers reach the view only on the window thread.
    std::vector<DWORD> posted_threads;
    RECT bounds{};
    // Counts calls to navigate_start, so a test can tell whether setup ran before the page was
    // loaded.
    int navigations = 0;
    PageViewEvents events;
};

// Every override writes into the shared log and does nothing else. The shell owns the view, while
// the test owns the log.
class FakeView final : public PageView {
public:
    FakeView(FakeViewLog& log, bool drag) : log_(log), drag_(drag) {}
    void navigate_start() override { ++log_.navigations; }
    void resize(const RECT& bounds) override { log_.bounds = bounds; }
    void post_json(const std::string& text) override {
        log_.posted.push_back(text);
        log_.posted_threads.push_back(::GetCurrentThreadId());
    }
    void focus() override {}
    void parent_moved() override {}
    bool handles_drag_region() const override { return drag_; }

private:
    // A reference, so the log must outlive the shell that owns this view.
    FakeViewLog& log_;
    bool drag_;
};

// The factory captures the log by reference and stores the shell's event callbacks in it before
// handing back a view bound to the same log.
PageViewFactory fake_factory(FakeViewLog& log, bool drag = true) {
    return [&log, drag](HWND, PageViewEvents events) {
        log.events = std::move(events);
        return std::make_unique<FakeView>(log, drag);
    };
}

// Collects the caption and text of each message meant for the user, so a test can check what would
// have been shown.
struct Sink {
    std::vector<std::pair<std::string, std::string>> shown;
    // The callback keeps a pointer to this Sink, so the Sink must outlive the shell that receives
    // it.
    MessageSink fn() {
        return [this](const std::string& c, const std::string& t) { shown.emplace_back(c, t); };
    }
};

// Converts logical pixels to device pixels with rounding. For example, 1060 at 144 dpi gives 1060
// * 144 / 96 = 1590.
int scaled(int v, UINT dpi) { return ::MulDiv(v, static_cast<int>(dpi), 96); }

TEST(WindowShell, MainWindowHasItsFixedProperties) {
    FakeViewLog log;
    Sink sink;
    auto shell = make_win32_shell({}, fake_factory(log), sink.fn());
    HWND hwnd = main_window_of(*shell);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(sink.shown.empty());

    // Hidden until the setup step shows it; a normal window otherwise.
    EXPECT_FALSE(::IsWindowVisible(hwnd));
    LONG style = ::GetWindowLongW(hwnd, GWL_STYLE);
    for (LONG bit : {WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX, WS_SYSMENU}) EXPECT_TRUE(style & bit) << bit;
    EXPECT_FALSE(::GetWindowLongW(hwnd, GWL_EXSTYLE) & (WS_EX_TOPMOST | WS_EX_LAYERED | WS_EX_TRANSPARENT));
    EXPECT_FALSE(::IsZoomed(hwnd));

    wchar_t title[64] = {};
    ::GetWindowTextW(hwnd, title, 64);
    EXPECT_STREQ(title, L"Vorquel Vardelo");

    // 1060 x 720 logical pixels of page at the monitor's scale, or as much of it as the
    // work area holds (never less than the minimum).
    UINT dpi = ::GetDpiForWindow(hwnd);
    // GetDpiForWindow returns 0 on failure, and the checks then fall back to the unscaled size.
    if (!dpi) dpi = 96;
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi));
    RECT client, win;
    ::GetClientRect(hwnd, &client);
    ::GetWindowRect(hwnd, &win);
    // Frame sizes are the window rectangle minus the client rectangle. They let the client-size
    // checks ignore borders.
    const int frame_w = (win.right - win.left) - (client.right - client.left);
    const int frame_h = (win.bottom - win.top) - (client.bottom - client.top);
    const int work_w = mi.rcWork.right - mi.rcWork.left, work_h = mi.rcWork.bottom - mi.rcWork.top;
    // Taking 1060 and 880 from the comments, a 1000-pixel work area with a 16-pixel frame at 96
    // dpi gives min(1060, max(880, 984)) = 984.
    EXPECT_EQ(client.right - client.left,
              std::min(scaled(kMainWidth, dpi), std::max(scaled(kMinWidth, dpi), work_w - frame_w)));
    EXPECT_EQ(client.bottom - client.top,
              std::min(scaled(kMainHeight, dpi), std::max(scaled(kMinHeight, dpi), work_h - frame_h)));

    // No caption: the client area starts at the window's top edge.
    POINT origin{0, 0};
    ::ClientToScreen(hwnd, &origin);
    EXPECT_EQ(origin.y, win.top);

    // Centred on the primary monitor's work area.
    EXPECT_NEAR((win.left + win.right) / 2, (mi.rcWork.left + mi.rcWork.right) / 2, 1);
    // Vertical centring is only expected when the window fits the work area. A window kept at its
    // minimum height can be taller.
    if (win.bottom - win.top <= mi.rcWork.bottom - mi.rcWork.top) {
        EXPECT_NEAR((win.top + win.bottom) / 2, (mi.rcWork.top + mi.rcWork.bottom) / 2, 1);
    }

    // The page's colour fills the window until the page paints.
    auto brush = reinterpret_cast<HBRUSH>(::GetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND));
    LOGBRUSH lb{};
    ASSERT_TRUE(::GetObjectW(brush, sizeof lb, &lb));
    EXPECT_EQ(lb.lbColor, RGB(0x0B, 0x14, 0x30));

    // No smaller than 880 x 600 of page.
    MINMAXINFO mmi{};
    ::SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // The minimum track size covers the whole window, so removing the frame must leave the scaled
    // page minimum.
    EXPECT_EQ(mmi.ptMinTrackSize.x - frame_w, scaled(kMinWidth, dpi));
    EXPECT_EQ(mmi.ptMinTrackSize.y - frame_h, scaled(kMinHeight, dpi));

    // The view fills the page area below a thin resizing edge.
    EXPECT_EQ(log.bounds.left, 0);
    EXPECT_EQ(log.bounds.right, client.right);
    EXPECT_EQ(log.bounds.bottom, client.bottom);
    // Only an upper bound on top: the view starts at most 8 scaled pixels down, leaving room for
    // the resizing edge.
    EXPECT_LE(log.bounds.top, scaled(8, dpi));
}

TEST(WindowShell, ClosingHidesAndTheWindowCommandsWork) {
    FakeViewLog log;
    Sink sink;
    auto shell = make_win32_shell({}, fake_factory(log), sink.fn());
    HWND hwnd = main_window_of(*shell);
    shell->show_main();
    EXPECT_TRUE(::IsWindowVisible(hwnd));

    ::SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);  // Alt+F4 and the system menu
    EXPECT_FALSE(::IsWindowVisible(hwnd));
    EXPECT_TRUE(::IsWindow(hwnd));
    shell->show_main();
    ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindowVisible(hwnd));
    EXPECT_TRUE(::IsWindow(hwnd));

    shell->show_main();
    // Minimizing a visible window leaves it iconic until show_main restores it.
    shell->minimize_main();
    EXPECT_TRUE(::IsIconic(hwnd));
    shell->show_main();  // restores as well as shows
    EXPECT_FALSE(::IsIconic(hwnd));
    EXPECT_TRUE(::IsWindowVisible(hwnd));

    // toggle_max_main returns the state it left the window in, which is_max_main then reports.
    EXPECT_TRUE(shell->toggle_max_main());
    EXPECT_TRUE(shell->is_max_main());
    EXPECT_FALSE(shell->toggle_max_main());
    EXPECT_FALSE(shell->is_max_main());

    shell->hide_main();
    EXPECT_FALSE(::IsWindowVisible(hwnd));

    // An 8 x 8 image with every byte 200. Both the small and the big icon must be set from it.
    RgbaImage img{8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 200)};
    shell->set_main_icon(img);
    EXPECT_NE(::SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_NE(::SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0);
}

// Work that another thread posts must run on the thread that called run(), after setup, and run()
// returns the code given to exit.
TEST(WindowShell, RunServesSetupThenWorkPostedFromOtherThreadsAndEndsWithTheCode) {
    FakeViewLog log;
    Sink sink;
    std::vector<std::string> order;
    // The thread that builds the shell and calls run(), which is the thread every posted task is
    // expected on.
    DWORD window_thread = ::GetCurrentThreadId();
    std::vector<DWORD> ran_on;
    ShellHandlers h;
    // Records whether navigate_start had already run when setup was called.
    h.setup = [&] { order.push_back(log.navigations == 0 ? "setup before the page" : "setup after the page"); };
    auto shell = make_win32_shell(h, fake_factory(log), sink.fn());
    WindowShell* s = shell.get();
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) s->post([&, i] {
            ran_on.push_back(::GetCurrentThreadId());
            // Only the fiftieth task exits. All 50 must still have run when run() returns.
            if (i == 49) s->exit(7);
        });
    });
    // The worker may post before the loop starts, so these tasks must wait in the queue until
    // run() serves them.
    int code = shell->run();
    worker.join();
    EXPECT_EQ(code, 7);
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0], "setup before the page");
    EXPECT_EQ(log.navigations, 1);
    ASSERT_EQ(ran_on.size(), 50u);
    for (DWORD t : ran_on) EXPECT_EQ(t, window_thread);
}

TEST(WindowShell, ExitFromAnotherThreadEndsTheLoop) {
    FakeViewLog log;
    Sink sink;
    auto shell = make_win32_shell({}, fake_factory(log), sink.fn());
    WindowShell* s = shell.get();
    // The sleep gives run() time to enter its loop before exit arrives from this thread.
    std::thread t([s] {
        ::Sleep(50);
        s->exit(3);
    });
    EXPECT_EQ(shell->run(), 3);
    t.join();
}

// Checks how the page channel frames messages. Replies are {"id", "ok"} or {"id", "err"}, events
// are {"event", "data"}, and messages from other origins never reach invoke.
TEST(WindowShell, PageCallsAreAnsweredOnTheWindowThread) {
    FakeViewLog log;
    Sink sink;
    std::vector<std::pair<std::string, json>> invoked;
    std::vector<std::thread> workers;
    ShellHandlers h;
    // Assigned right after the shell is built. The handler only reads it while run() is delivering
    // messages, which is after that assignment.
    WindowShell* s = nullptr;
    h.invoke = [&](const std::string& cmd, const json& args, Reply reply) {
        invoked.emplace_back(cmd, args);
        if (cmd == "ps") {
            // A script run answers from its own thread, twice by mistake: once counts.
            workers.emplace_back([reply, s, &log] {
                // The first answer becomes the id 3 frame. The second must be dropped, and the
                // checks below confirm no err frame for id 3.
                reply(true, json{{"ok", true}});
                reply(false, "segunda");
                // Queued behind the answer: the page then asks to end.
                s->post([&log] { log.events.message("https://app.vorquel.local/", R"({"id":5,"cmd":"quit"})"); });
            });
        } else if (cmd == "quit") {
            reply(true, nullptr);
            // Exit is itself posted, so it is queued behind the quit reply and the tasks already
            // waiting.
            s->post([s] { s->exit(0); });
        } else {
            reply(false, "comando desconocido: " + cmd);
        }
    };
    auto shell = make_win32_shell(h, fake_factory(log), sink.fn());
    s = shell.get();
    const DWORD window_thread = ::GetCurrentThreadId();
    // Posted so that the simulated page messages run on the window thread inside run().
    s->post([&] {
        auto& msg = log.events.message;
        // Besides not reaching invoke, it gets no reply: the end of the test checks that no frame
        // carries id 1.
        msg("https://evil.example/", R"({"id":1,"cmd":"quit"})");  // never reaches the host
        // Not JSON and with no id to answer to. It must not reach invoke.
        msg("https://app.vorquel.local/index.html", "garbage");
        // Has an id but no cmd. It is answered with the pedido inválido error and never passed to
        // invoke.
        msg("https://app.vorquel.local/index.html", R"({"id":2})");
        // The args object must reach invoke unchanged.
        msg("https://app.vorquel.local/index.html", R"({"id":3,"cmd":"ps","args":{"name":"health"}})");
        msg("https://app.vorquel.local/index.html", R"({"id":4,"cmd":"nada"})");
        // An event carries no id and is framed with event and data keys.
        s->emit("open-page", "limpieza");
    });
    EXPECT_EQ(shell->run(), 0);
    for (auto& w : workers) w.join();

    ASSERT_EQ(invoked.size(), 3u);  // ps, nada, quit: nothing from the foreign page
    EXPECT_EQ(invoked[0].first, "ps");
    EXPECT_EQ(invoked[0].second, json({{"name", "health"}}));
    std::vector<json> posted;
    // Every posted frame must be valid JSON, otherwise parse throws here.
    for (const auto& p : log.posted) posted.push_back(json::parse(p));
    auto has = [&](const json& want) { return std::find(posted.begin(), posted.end(), want) != posted.end(); };
    EXPECT_TRUE(has(json::parse(R"({"id":2,"err":"pedido inválido"})")));
    EXPECT_TRUE(has(json::parse(R"({"id":3,"ok":{"ok":true}})")));
    EXPECT_FALSE(has(json::parse(R"({"id":3,"err":"segunda"})")));
    EXPECT_TRUE(has(json::parse(R"({"id":4,"err":"comando desconocido: nada"})")));
    EXPECT_TRUE(has(json::parse(R"({"event":"open-page","data":"limpieza"})")));
    for (const auto& p : posted) EXPECT_NE(p.value("id", json()), json(1)) << "the foreign page got an answer";
    // This includes the ps answer, whose reply was called on a worker thread. Answers must
    // therefore reach the window thread before they are posted.
    for (DWORD t : log.posted_threads) EXPECT_EQ(t, window_thread);
}

// A key of the runtime's updater in this prefix's HKCU, removed again.
class FakeRuntimeKey {
public:
    // Writes pv and location as REG_SZ values. The size counts the terminating null, so
    // "120.0.2210.91" takes (13 + 1) * 2 = 28 bytes.
    FakeRuntimeKey(const std::wstring& pv, const std::wstring& location) {
        HKEY key;
        EXPECT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path().c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                    nullptr),
                  ERROR_SUCCESS);
        auto set = [&](const wchar_t* name, const std::wstring& v) {
            ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                             static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t)));
        };
        set(L"pv", pv);
        set(L"location", location);
        ::RegCloseKey(key);
    }
    // Removes the whole key, so later tests again see no runtime.
    ~FakeRuntimeKey() { ::RegDeleteTreeW(HKEY_CURRENT_USER, path().c_str()); }
    // The updater's per-client key for the runtime, which the runtime search reads.
    static std::wstring path() { return std::wstring(L"Software\\Microsoft\\EdgeUpdate\\Clients\\") + kWebView2ClientId; }
};

TEST(WebView2Runtime, WithoutTheRuntimeTheUserIsToldInSpanish) {
    // Assumes no runtime is installed in the environment the tests run in, and stops early if one
    // is found.
    ASSERT_TRUE(runtime_library_candidates().empty()) << "this prefix has a WebView2 runtime?";
    Sink sink;
    ShellHandlers h;
    bool setup_ran = false;
    h.setup = [&] { setup_ran = true; };
    // The real view factory finds no runtime, tells the user through the sink, then throws out of
    // construction.
    EXPECT_THROW(make_win32_shell(h, make_webview2_view, sink.fn()), std::runtime_error);
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].first, "Vorquel Vardelo");
    const std::string& text = sink.shown[0].second;
    EXPECT_NE(text.find("Microsoft Edge WebView2 Runtime"), std::string::npos);
    EXPECT_NE(text.find("Windows Update"), std::string::npos);
    EXPECT_NE(text.find("Microsoft"), std::string::npos);
    // Setup never runs when construction fails.
    EXPECT_FALSE(setup_ran);
    // The failed start leaves no window behind.
    EXPECT_EQ(::FindWindowW(L"VorquelVardeloMain", nullptr), nullptr);
}

// A file placed where the runtime library should be, but holding text, is still found as a
// candidate. Because it cannot create the environment, the message calls the runtime too old.
TEST(WebView2Runtime, ALibraryThatCannotCreateTheEnvironmentIsTooOld) {
    kx::test::ScratchFolder dir(L"wv2");
    const std::wstring pv = L"120.0.2210.91";
    // Gives the path under the folder and version where the search expects the library. Its parent
    // folders are created next.
    auto dll = runtime_library_in(dir.path(), pv);
    std::filesystem::create_directories(dll.parent_path());
    { std::FILE* f = _wfopen(dll.c_str(), L"wb"); ASSERT_TRUE(f); std::fputs("not a library", f); std::fclose(f); }
    // Points the version and location at the scratch folder. The destructor removes the key when
    // the test ends.
    FakeRuntimeKey key(pv, dir.path().wstring());

    auto found = runtime_library_candidates();
    // Exactly one candidate, the fake file, so the failure below comes from loading it.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], dll);

    Sink sink;
    EXPECT_THROW(make_win32_shell({}, make_webview2_view, sink.fn()), std::runtime_error);
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_NE(sink.shown[0].second.find("demasiado antigua"), std::string::npos);
    EXPECT_NE(sink.shown[0].second.find("Microsoft Edge WebView2 Runtime"), std::string::npos);
}

TEST(WebView2Runtime, OnlyInstalledVersionsCount) {
    struct Case {
        const wchar_t* pv;
        bool usable;
    } cases[] = {{L"120.0.2210.91", true}, {L"0.0.0.0", false}, {L"", false},   {L"1.2.3", false},
                 {L"1.2.3.4.5", false},    {L"1..3.4", false},  {L"a.b.c.d", false}, {L"0.0.0.1", true}};
    // Prints the version in UTF-8 to name the failing case.
    for (const auto& c : cases) EXPECT_EQ(usable_runtime_version(c.pv), c.usable) << kx::test::utf8(c.pv);

    // An uninstalled runtime's leftover key is no runtime.
    kx::test::ScratchFolder dir(L"wv2old");
    auto dll = runtime_library_in(dir.path(), L"0.0.0.0");
    std::filesystem::create_directories(dll.parent_path());
    { std::FILE* f = _wfopen(dll.c_str(), L"wb"); ASSERT_TRUE(f); std::fclose(f); }
    FakeRuntimeKey key(L"0.0.0.0", dir.path().wstring());
    EXPECT_TRUE(runtime_library_candidates().empty());
}

}  // namespace
