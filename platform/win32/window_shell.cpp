// The Windows window shell: one frameless top-level window whose client area is the
// page, the event loop of its thread, and the hop to that thread from any other.
// The system frame is kept (resizing borders, snapping, the system menu, Alt+F4, the
// task-bar button) and only its caption is taken away, so Windows still treats the
// window as an ordinary one; the page draws its own title bar.
#include <windows.h>
#include <shellscalingapi.h>
#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <mutex>

#include "../app_identity.hpp"
#include "../platform.hpp"
#include "icon.hpp"
#include "page_bridge.hpp"
#include "shell_window.hpp"
#include "webview2_runtime.hpp"
#include "wide.hpp"

namespace kx::platform {
namespace win32 {

namespace {

using json = nlohmann::json;

// Private messages in the WM_APP range: the first tells the window thread to drain the mailbox,
// the second ends the loop with the exit code carried in wParam.
constexpr UINT kRunQueued = WM_APP + 0x20;
constexpr UINT kEndLoop = WM_APP + 0x21;
constexpr const wchar_t* kWindowClass = L"VorquelVardeloMain";

// Thickness of the left, right and bottom frame borders in physical pixels; there is no top field
// because the caption is removed.
struct FrameInsets {
    int left, right, bottom;
};

// The invisible resizing borders of an overlapped window at this DPI; the caption is
// not among them because the page draws it.
FrameInsets frame_insets(UINT dpi) {
    RECT r{0, 0, 0, 0};
    ::AdjustWindowRectExForDpi(&r, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
    // Adjusting an empty rectangle grows it outward, so left comes back negative and right and
    // bottom positive; negating left turns, for example, -8 into a thickness of 8. The top, which
    // would include the caption height, is dropped.
    return {-r.left, r.right, r.bottom};
}

// Converts 96-DPI logical pixels to physical ones with rounding; at 120 DPI (125 %) a width of
// 1280 becomes MulDiv(1280, 120, 96) = 1600.
int scaled(int logical, UINT dpi) { return ::MulDiv(logical, static_cast<int>(dpi), 96); }

// The wanted size, shrunk to what is available but never below the minimum.
int fit(int wanted, int minimum, int available) { return std::min(wanted, std::max(minimum, available)); }

// GetDpiForWindow gives 0 for an invalid window; falling back to 96 keeps every scaled() result
// from collapsing to zero.
UINT window_dpi(HWND hwnd) {
    UINT dpi = ::GetDpiForWindow(hwnd);
    return dpi ? dpi : 96;
}

// Work that other threads hand to the window thread. Shared with replies that may
// outlive the shell (a script that ends while the program closes), which then only
// find the mailbox closed.
struct Mailbox {
    // Guards every other field. A null hwnd means the mailbox is closed, and post then drops the
    // work.
    std::mutex mu;
    HWND hwnd = nullptr;
    // Keeps at most one kRunQueued message waiting in the window's queue: later posts only append,
    // and take clears the flag so the next post wakes the thread again.
    bool wake_pending = false;
    std::deque<std::function<void()>> queue;

    void post(std::function<void()> fn) {
        std::lock_guard lock(mu);
        if (!hwnd) return;
        queue.push_back(std::move(fn));
        // If PostMessageW fails the flag stays false, so the next post tries the wake again while
        // the queued work waits.
        if (!wake_pending) wake_pending = ::PostMessageW(hwnd, kRunQueued, 0, 0) != FALSE;
    }
    std::deque<std::function<void()>> take() {
        std::lock_guard lock(mu);
        wake_pending = false;
        // The whole queue is swapped out under the lock, so its functions run without holding it.
        // Anything they post lands in the fresh queue and causes a fresh wake, because the flag
        // was already cleared.
        return std::exchange(queue, {});
    }
    void close() {
        std::lock_guard lock(mu);
        // After close, every post is dropped, including those from replies that still reach the
        // mailbox through a weak pointer.
        hwnd = nullptr;
        queue.clear();
    }
};

class Win32Shell final : public WindowShell {
public:
    // The constructing thread becomes the window thread, so run must be called there too. Order
    // matters: COM and DPI awareness come before the window, and the window comes before the view
    // that needs it. If building the view fails, the user is told through the sink, everything
    // built so far is torn down, and the constructor throws. The destructor does not run for a
    // half-built object, hence the explicit teardown.
    Win32Shell(ShellHandlers handlers, PageViewFactory factory, MessageSink sink)
        : handlers_(std::move(handlers)), mailbox_(std::make_shared<Mailbox>()), thread_(::GetCurrentThreadId()) {
        // Kept so teardown can balance it. S_FALSE, for an apartment that is already initialised,
        // also counts as success and needs its matching CoUninitialize.
        com_ = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        // Sharp text on every monitor; without it Windows stretches a blurred bitmap.
        ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        create_window();
        mailbox_->hwnd = hwnd_;
        try {
            PageViewEvents events;
            events.message = [this](const std::string& source, const std::string& text) { on_page_message(source, text); };
            events.page_file = handlers_.page_file;
            view_ = factory(hwnd_, std::move(events));
            layout();
        } catch (const BrowserUnavailable& e) {
            if (sink) sink(kRuntimeCaption, e.user_text);
            teardown();
            throw std::runtime_error(e.what());
        } catch (const std::exception& e) {
            if (sink) sink(kRuntimeCaption, std::string("No se pudo abrir la ventana de Vorquel Vardelo.\n\n") + e.what());
            teardown();
            throw;
        }
    }

    ~Win32Shell() override { teardown(); }

    HWND hwnd() const { return hwnd_; }

    // Setup runs before the first navigation, so no page call can be served before it.
    int run() override {
        if (handlers_.setup) handlers_.setup();
        if (view_) view_->navigate_start();
        MSG msg;
        BOOL got;
        // GetMessageW gives 0 for WM_QUIT and -1 on error; both end the loop.
        while ((got = ::GetMessageW(&msg, nullptr, 0, 0)) > 0) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        // A failure caught in drain ends the loop through PostQuitMessage(1) and is rethrown here,
        // on the thread that called run.
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        // After WM_QUIT the code is the one given to PostQuitMessage. After a GetMessageW error it
        // is the last code passed to exit, 0 if none.
        return got == 0 ? static_cast<int>(msg.wParam) : exit_code_.load();
    }

    void post(std::function<void()> fn) override { mailbox_->post(std::move(fn)); }

    // The message text is built on the calling thread; only handing it to the view hops to the
    // window thread.
    void emit(const std::string& event, const json& payload) override {
        auto text = event_message(event, payload);
        on_window_thread([this, text] {
            if (view_) view_->post_json(text);
        });
    }

    // The code is stored first so run still has it if the loop ends by an error. From another
    // thread PostQuitMessage would end that thread's loop instead, so kEndLoop carries the code to
    // the window thread, which posts the quit there.
    void exit(int code) override {
        exit_code_ = code;
        if (::GetCurrentThreadId() == thread_) {
            ::PostQuitMessage(code);
        } else {
            ::PostMessageW(hwnd_, kEndLoop, static_cast<WPARAM>(code), 0);
        }
    }

    void show_main() override {
        if (!hwnd_) return;
        ::ShowWindow(hwnd_, SW_SHOW);
        // Showing a minimised window leaves it minimised, so it is restored as well.
        if (::IsIconic(hwnd_)) ::ShowWindow(hwnd_, SW_RESTORE);
        ::SetForegroundWindow(hwnd_);
        ::SetFocus(hwnd_);
    }
    void hide_main() override {
        if (hwnd_) ::ShowWindow(hwnd_, SW_HIDE);
    }
    void minimize_main() override {
        if (hwnd_) ::ShowWindow(hwnd_, SW_MINIMIZE);
    }
    // Returns whether the window is maximised after the toggle.
    bool toggle_max_main() override {
        if (!hwnd_) return false;
        if (::IsZoomed(hwnd_)) {
            ::ShowWindow(hwnd_, SW_RESTORE);
            return false;
        }
        ::ShowWindow(hwnd_, SW_MAXIMIZE);
        return true;
    }
    bool is_max_main() const override { return hwnd_ && ::IsZoomed(hwnd_); }
    bool is_visible_main() const override { return hwnd_ && ::IsWindowVisible(hwnd_); }
    bool is_minimized_main() const override { return hwnd_ && ::IsIconic(hwnd_); }

    void set_main_icon(const RgbaImage& icon) override {
        if (!hwnd_) return;
        UINT dpi = window_dpi(hwnd_);
        HICON big = icon_from_rgba(icon, ::GetSystemMetricsForDpi(SM_CXICON, dpi));
        HICON small = icon_from_rgba(icon, ::GetSystemMetricsForDpi(SM_CXSMICON, dpi));
        if (big) ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
        if (small) ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
        // After a swap, big holds the previous icon and icon_big_ the one the window now uses. A
        // failed conversion leaves both the field and the window's icon as they were.
        if (big) std::swap(big, icon_big_);
        if (small) std::swap(small, icon_small_);
        // big is null here when there was no previous icon or the conversion failed. The previous
        // icon is destroyed only once the window holds its replacement.
        if (big && big != icon_big_) ::DestroyIcon(big);
        if (small && small != icon_small_) ::DestroyIcon(small);
    }

private:
    // On the window thread fn runs at once instead of waiting behind the queue. From elsewhere it
    // goes through the mailbox and is dropped once the shell is closing.
    void on_window_thread(std::function<void()> fn) {
        if (::GetCurrentThreadId() == thread_) {
            fn();
        } else {
            post(std::move(fn));
        }
    }

    void create_window() {
        HINSTANCE inst = ::GetModuleHandleW(nullptr);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        // The static proc finds this object through GWLP_USERDATA.
        wc.lpfnWndProc = &Win32Shell::proc;
        wc.hInstance = inst;
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = ::CreateSolidBrush(kMainBackground);
        wc.lpszClassName = kWindowClass;
        // A second shell in the same process finds the class already registered, which is not an
        // error.
        if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            throw std::runtime_error("no se pudo registrar la ventana: " + system_error(::GetLastError()).text());

        // Centred on the primary monitor's work area, sized for that monitor's scale.
        HMONITOR mon = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        UINT dpi_x = 96, dpi_y = 96;
        // A failed query or a zero value falls back to 96. Only the horizontal DPI is used, for
        // both width and height.
        if (FAILED(::GetDpiForMonitor(mon, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) || dpi_x == 0) dpi_x = 96;
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        // Used as the work area when the monitor info cannot be read.
        RECT work{0, 0, 1280, 800};
        if (::GetMonitorInfoW(mon, &mi)) work = mi.rcWork;
        FrameInsets f = frame_insets(dpi_x);
        // A small screen (1366 x 768 at 125 % is common) gets a window that fits its work
        // area rather than one whose bottom hides under the task bar; never below the minimum.
        int cw = fit(scaled(kMainWidth, dpi_x), scaled(kMinWidth, dpi_x), (work.right - work.left) - f.left - f.right);
        // The height loses only the bottom border, since no top frame is kept.
        int ch = fit(scaled(kMainHeight, dpi_x), scaled(kMinHeight, dpi_x), (work.bottom - work.top) - f.bottom);
        int w = cw + f.left + f.right;
        int h = ch + f.bottom;
        // When the minimum forces a window wider than the work area, the max keeps its edge on the
        // work area. For example, with a work area 1000 wide and a window 1100 wide, centring
        // would give -50, which is clamped to work.left.
        int x = std::max<int>(work.left, work.left + ((work.right - work.left) - w) / 2);
        int y = std::max<int>(work.top, work.top + ((work.bottom - work.top) - h) / 2);

        // Passing this as the creation parameter lets proc attach the object at WM_NCCREATE,
        // before CreateWindowExW returns.
        hwnd_ = ::CreateWindowExW(0, kWindowClass, widen(kAppName).c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y,
                                  w, h, nullptr, nullptr, inst, this);
        if (!hwnd_) throw std::runtime_error("no se pudo crear la ventana: " + system_error(::GetLastError()).text());
        // Have the frame measured again with our caption-less rule.
        ::SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // The mailbox closes first so no queued or late work reaches the shell, and the view goes
    // before the window it lives in. The user-data slot is cleared before DestroyWindow so the
    // messages that call sends reach DefWindowProcW and not this object. Every step is guarded, so
    // a repeated call does nothing.
    void teardown() {
        mailbox_->close();
        view_.reset();
        if (hwnd_) {
            HWND h = std::exchange(hwnd_, nullptr);
            ::SetWindowLongPtrW(h, GWLP_USERDATA, 0);
            ::DestroyWindow(h);
        }
        if (icon_big_) ::DestroyIcon(std::exchange(icon_big_, nullptr));
        if (icon_small_) ::DestroyIcon(std::exchange(icon_small_, nullptr));
        if (SUCCEEDED(com_)) {
            ::CoUninitialize();
            // Reset so a second teardown does not uninitialise COM again.
            com_ = E_FAIL;
        }
    }

    // Height of the strip above the page: a thin resizing edge when the runtime draws the
    // page's title bar as the caption, a small caption of our own when it cannot.
    int top_strip(UINT dpi) const {
        // A maximised window has no strip; the page starts at the top of the screen.
        if (::IsZoomed(hwnd_)) return 0;
        // At 144 DPI the strip is MulDiv(8, 144, 96) = 12 pixels when the view cannot handle drag
        // regions, and 3 otherwise.
        return scaled(view_ && !view_->handles_drag_region() ? 8 : 2, dpi);
    }

    void layout() {
        // Nothing is laid out before the view exists or while the window is minimised.
        if (!view_ || !hwnd_ || ::IsIconic(hwnd_)) return;
        RECT rc;
        ::GetClientRect(hwnd_, &rc);
        // Clamped so a client area shorter than the strip gives an empty rectangle instead of an
        // inverted one.
        rc.top = std::min<LONG>(rc.bottom, rc.top + top_strip(window_dpi(hwnd_)));
        view_->resize(rc);
    }

    // A refusal is answered only when it carries an id to answer. For a call, the Reply may run on
    // any thread, and call_once makes any later invocation do nothing. The answer always reaches
    // the view through the mailbox. That mailbox is held weakly, so a reply that outlives the
    // shell finds nothing and drops the answer.
    void on_page_message(const std::string& source, const std::string& text) {
        auto msg = read_page_message(source, text);
        if (auto* refused = std::get_if<PageRefusal>(&msg)) {
            if (refused->id && view_) view_->post_json(answer_message(*refused->id, false, refused->why));
            return;
        }
        auto& call = std::get<PageCall>(msg);
        auto once = std::make_shared<std::once_flag>();
        std::weak_ptr<Mailbox> box = mailbox_;
        Reply reply = [this, box, once, id = call.id](bool ok, json value) {
            std::call_once(*once, [&] {
                auto text = answer_message(id, ok, value);
                if (auto mb = box.lock())
                    mb->post([this, text] {
                        if (view_) view_->post_json(text);
                    });
            });
        };
        if (handlers_.invoke) {
            handlers_.invoke(call.cmd, call.args, reply);
        } else {
            // Without an invoke handler every call is answered with an error that names the
            // command.
            reply(false, "comando desconocido: " + call.cmd);
        }
    }

    // Queued functions run in order. A throw records only the first exception and asks the loop to
    // end, while the rest of this batch still runs.
    void drain() {
        for (auto& fn : mailbox_->take()) {
            try {
                fn();
            } catch (...) {
                // Like a failure in the loop itself: the program ends and says why.
                if (!failure_) failure_ = std::current_exception();
                ::PostQuitMessage(1);
            }
        }
    }

    // The default answer stands for the frame borders; only client points are reclassified. A
    // maximised window is all client. Otherwise the top 2 logical pixels resize, with 16-pixel
    // corners resizing diagonally, and the rest of the strip drags as a caption.
    LRESULT hit_test(LPARAM lp) {
        LRESULT hit = ::DefWindowProcW(hwnd_, WM_NCHITTEST, 0, lp);
        if (hit != HTCLIENT) return hit;
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        ::ScreenToClient(hwnd_, &pt);
        UINT dpi = window_dpi(hwnd_);
        if (::IsZoomed(hwnd_)) return HTCLIENT;
        RECT rc;
        ::GetClientRect(hwnd_, &rc);
        int edge = scaled(2, dpi), corner = scaled(16, dpi);
        // At 96 DPI, in a client 1000 wide, a point at y=1 is HTTOPLEFT for x=10, HTTOP for x=500
        // and HTTOPRIGHT for x=990.
        if (pt.y < edge) return pt.x < corner ? HTTOPLEFT : pt.x >= rc.right - corner ? HTTOPRIGHT : HTTOP;
        if (pt.y < top_strip(dpi)) return HTCAPTION;
        return HTCLIENT;
    }

    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp) {
        switch (msg) {
        // With wParam set, rgrc[0] comes in as the proposed window rectangle and goes out as the
        // client area. Shrinking only its sides and bottom makes the caption part of the client
        // area while the resizing borders remain.
        case WM_NCCALCSIZE:
            if (wp) {
                auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(lp);
                RECT& r = p->rgrc[0];
                FrameInsets f = frame_insets(window_dpi(hwnd_));
                r.left += f.left;
                r.right -= f.right;
                r.bottom -= f.bottom;
                // A maximised window hangs its frame off every screen edge, the top included.
                if (::IsZoomed(hwnd_)) r.top += f.bottom;
                return 0;
            }
            break;
        case WM_NCHITTEST:
            return hit_test(lp);
        // The minimum tracking size is the minimum client size plus the borders, matching the
        // sizing in create_window.
        case WM_GETMINMAXINFO: {
            auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
            UINT dpi = window_dpi(hwnd_);
            FrameInsets f = frame_insets(dpi);
            mmi->ptMinTrackSize.x = scaled(kMinWidth, dpi) + f.left + f.right;
            mmi->ptMinTrackSize.y = scaled(kMinHeight, dpi) + f.bottom;
            return 0;
        }
        // lParam holds the suggested rectangle for the new DPI. Applying it rescales the window,
        // and any size change reaches layout through WM_SIZE.
        case WM_DPICHANGED: {
            const RECT* r = reinterpret_cast<const RECT*>(lp);
            ::SetWindowPos(hwnd_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SIZE:
            layout();
            return 0;
        case WM_MOVE:
            if (view_) view_->parent_moved();
            return 0;
        // Focus given to the window is passed on to the view.
        case WM_SETFOCUS:
            if (view_) view_->focus();
            return 0;
        case WM_CLOSE:
            // Closing only hides: the program lives on in the notification area.
            hide_main();
            return 0;
        // Agreeing lets the session end; when WM_ENDSESSION then confirms it, the loop ends with
        // code 0.
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            if (wp) exit(0);
            return 0;
        case kRunQueued:
            drain();
            return 0;
        // Posted by exit from another thread; PostQuitMessage here ends this thread's loop.
        case kEndLoop:
            ::PostQuitMessage(static_cast<int>(wp));
            return 0;
        default:
            break;
        }
        return ::DefWindowProcW(hwnd_, msg, wp, lp);
    }

    // WM_NCCREATE carries the creation parameter, so the pointer is attached there and hwnd_ is
    // set before CreateWindowExW returns. Messages before it, and any after teardown clears the
    // slot, go straight to DefWindowProcW.
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_NCCREATE) {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
            auto* self = static_cast<Win32Shell*>(cs->lpCreateParams);
            self->hwnd_ = hwnd;
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<Win32Shell*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (!self) return ::DefWindowProcW(hwnd, msg, wp, lp);
        return self->handle(msg, wp, lp);
    }

    ShellHandlers handlers_;
    std::shared_ptr<Mailbox> mailbox_;
    const DWORD thread_;
    HRESULT com_ = E_FAIL;
    HWND hwnd_ = nullptr;
    std::unique_ptr<PageView> view_;
    HICON icon_big_ = nullptr, icon_small_ = nullptr;
    // Atomic because exit may be called from any thread while run reads it.
    std::atomic<int> exit_code_{0};
    // Set only by drain on the window thread, and read by run once the loop has ended.
    std::exception_ptr failure_;
};

}  // namespace

// Has no owner window, so it works before the main window exists or after it is gone.
void message_box_sink(const std::string& caption, const std::string& text) {
    ::MessageBoxW(nullptr, widen(text).c_str(), widen(caption).c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

std::unique_ptr<WindowShell> make_win32_shell(ShellHandlers handlers, PageViewFactory view, MessageSink sink) {
    return std::make_unique<Win32Shell>(std::move(handlers), std::move(view), std::move(sink));
}

HWND main_window_of(WindowShell& shell) {
    auto* s = dynamic_cast<Win32Shell*>(&shell);
    // Null for a shell of any other type.
    return s ? s->hwnd() : nullptr;
}

}  // namespace win32

std::unique_ptr<WindowShell> make_window_shell(ShellHandlers handlers) {
    return win32::make_win32_shell(std::move(handlers), win32::make_webview2_view, win32::message_box_sink);
}

}  // namespace kx::platform
