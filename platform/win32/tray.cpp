// The notification-area icon. Its own hidden top-level window receives the icon's
// messages; it is top-level rather than message-only because "TaskbarCreated", sent
// when Explorer restarts and forgets every icon, is broadcast to top-level windows
// only, and we must add the icon again then.
#include <windows.h>
#include <shellapi.h>

#include <mutex>
#include <stdexcept>

#include "../png.hpp"
#include "icon.hpp"
#include "tray_icon.hpp"
#include "wide.hpp"

namespace kx::platform {
namespace win32 {

namespace {

// Callback message the shell sends to hwnd_ for icon activity. It lies in the WM_APP range, which
// the system leaves to the program, and handle() recognises it by plain equality.
constexpr UINT kIconMessage = WM_APP + 0x40;
// Together with hwnd_ it is the key that names the icon to the shell in every Shell_NotifyIconW
// call. Each window carries a single icon, so one fixed id is enough.
constexpr UINT kIconId = 1;
// Registered once per process. A second Win32Tray gets ERROR_CLASS_ALREADY_EXISTS and reuses the
// class.
constexpr const wchar_t* kTrayClass = L"VorquelVardeloTray";

// Wanted icon width at the system DPI, passed to icon_from_rgba. For example, it is 16 px at 96
// DPI and 24 px at 144 DPI.
int small_icon_size() { return ::GetSystemMetricsForDpi(SM_CXSMICON, ::GetDpiForSystem()); }

// Owns a hidden window, a popup menu and an icon handle. The window's procedure runs on the thread
// that built it. add() rewrites shown_ whenever the task bar restarts, and icon_ and tip_ also
// change in set_image and set_tooltip, so that state sits behind mu_.
class Win32Tray final : public TrayIcon {
public:
    // Steps must run in this order. icon_ and tip_ come first because add() sends them. The menu
    // comes before the window, which can open it. The window must exist before add() because the
    // shell posts to hwnd_. Every failure throws std::runtime_error.
    Win32Tray(WindowShell& shell, const TraySpec& request, TrayHandlers handlers)
        : shell_(shell), id_(request.id), menu_on_left_(request.menu_on_left_click), handlers_(std::move(handlers)) {
        auto img = decode_png(request.png);
        if (!img) throw std::runtime_error("icono de bandeja inválido: no es un PNG");
        icon_ = icon_from_rgba(*img, small_icon_size());
        if (!icon_) throw std::runtime_error("icono de bandeja inválido: " + system_error(::GetLastError()).text());
        tip_ = tray_tip(request.tooltip);

        menu_ = ::CreatePopupMenu();
        if (!menu_) fail("no se pudo crear el menú de la bandeja");
        // Command ids are position + 1 because TrackPopupMenuEx with TPM_RETURNCMD returns 0 for
        // "nothing chosen". For example, entries "open" and "quit" get ids 1 and 2, and id 2 maps
        // back to entries_[1].
        for (std::size_t i = 0; i < request.menu.size(); ++i) {
            entries_.push_back(request.menu[i].id);
            if (!::AppendMenuW(menu_, MF_STRING, i + 1, menu_label(request.menu[i].label).c_str()))
                fail("no se pudo crear el menú de la bandeja");
        }

        // Yields 0 when registration fails. handle() then ignores the value; see the test there.
        taskbar_created_ = ::RegisterWindowMessageW(L"TaskbarCreated");
        HINSTANCE inst = ::GetModuleHandleW(nullptr);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Win32Tray::proc;
        wc.hInstance = inst;
        wc.lpszClassName = kTrayClass;
        if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            fail("no se pudo registrar la ventana de la bandeja");
        // this goes in as the creation parameter, so proc has already set hwnd_ by the time
        // CreateWindowExW returns. The window has zero size, and WS_EX_TOOLWINDOW keeps it off the
        // task bar.
        hwnd_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, kTrayClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, inst, this);
        if (!hwnd_) fail("no se pudo crear la ventana de la bandeja");
        // The window belongs to this thread. Only this thread may call DestroyWindow on it, which
        // the destructor checks.
        thread_ = ::GetCurrentThreadId();
        // An elevated copy would otherwise never hear Explorer's restart.
        ::ChangeWindowMessageFilterEx(hwnd_, taskbar_created_, MSGFLT_ALLOW, nullptr);

        // At sign-in the program can start before the task bar exists; then the icon is
        // added when the task bar announces itself. A task bar that refuses it is a failure.
        if (!add() && ::FindWindowW(L"Shell_TrayWnd", nullptr))
            fail("el área de notificación no aceptó el ícono");
    }

    // NIM_DELETE removes the icon first. Clearing GWLP_USERDATA then stops proc from reaching this
    // object, whose members are about to go away.
    ~Win32Tray() override {
        if (hwnd_) {
            NOTIFYICONDATAW nid = base_data();
            ::Shell_NotifyIconW(NIM_DELETE, &nid);
            ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
            // From any other thread DestroyWindow would fail, so WM_CLOSE is posted instead. With
            // the user data already cleared, the message reaches DefWindowProcW on the owning
            // thread, and that call destroys the window.
            if (::GetCurrentThreadId() == thread_) {
                ::DestroyWindow(hwnd_);
            } else {
                ::PostMessageW(hwnd_, WM_CLOSE, 0, 0);
            }
        }
        // Freed only after NIM_DELETE, so the shell is no longer showing icon_ when it is
        // destroyed.
        if (menu_) ::DestroyMenu(menu_);
        if (icon_) ::DestroyIcon(icon_);
    }

    const std::string& id() const override { return id_; }

    // The new icon is built outside the lock. The shell is changed before icon_, so on failure the
    // old icon stays both on screen and in icon_, and the new one is destroyed. When the icon is
    // not shown, only icon_ changes, and the next add() picks it up.
    std::optional<SystemError> set_image(std::string_view png) override {
        auto img = decode_png(png);
        if (!img) return system_error(ERROR_INVALID_DATA);
        HICON icon = icon_from_rgba(*img, small_icon_size());
        // icon_from_rgba can fail without setting a last error. A code of 0 would read as success,
        // so ERROR_INVALID_DATA is reported instead.
        if (!icon) return system_error(::GetLastError() ? ::GetLastError() : ERROR_INVALID_DATA);
        std::lock_guard lock(mu_);
        if (shown_) {
            NOTIFYICONDATAW nid = base_data();
            nid.uFlags = NIF_ICON;
            nid.hIcon = icon;
            if (!::Shell_NotifyIconW(NIM_MODIFY, &nid)) {
                ::DestroyIcon(icon);
                return system_error(ERROR_CAN_NOT_COMPLETE);
            }
        }
        // After the swap, icon holds the previous handle, which the shell no longer uses.
        std::swap(icon, icon_);
        ::DestroyIcon(icon);
        return std::nullopt;
    }

    // Same order as set_image: tip_ changes once the shell has taken the new text, or at once
    // while the icon is not shown.
    std::optional<SystemError> set_tooltip(const std::string& text) override {
        std::wstring tip = tray_tip(text);
        std::lock_guard lock(mu_);
        if (shown_) {
            NOTIFYICONDATAW nid = base_data();
            // Under NOTIFYICON_VERSION_4 the standard tooltip only appears with NIF_SHOWTIP set.
            nid.uFlags = NIF_TIP | NIF_SHOWTIP;
            copy_tip(nid, tip);
            if (!::Shell_NotifyIconW(NIM_MODIFY, &nid)) return system_error(ERROR_CAN_NOT_COMPLETE);
        }
        tip_ = std::move(tip);
        return std::nullopt;
    }

    // A snapshot taken under mu_, so shown_ is read consistently with add().
    TrayProbe probe() {
        std::lock_guard lock(mu_);
        return {hwnd_, menu_, kIconMessage, shown_};
    }

private:
    // The error code is captured before system_error's own calls can overwrite it. A code of 0
    // adds no suffix to the message.
    [[noreturn]] void fail(const std::string& what) {
        DWORD code = ::GetLastError();
        throw std::runtime_error(what + (code ? ": " + system_error(code).text() : std::string()));
    }

    // Every NIM_* call starts from this key. The shell matches the icon by hWnd plus uID, so those
    // two fields must stay the same for the icon's whole life.
    NOTIFYICONDATAW base_data() const {
        NOTIFYICONDATAW nid{};
        nid.cbSize = sizeof nid;
        nid.hWnd = hwnd_;
        nid.uID = kIconId;
        return nid;
    }

    // szTip holds 128 units including the terminator. The copy stops one short and always
    // terminates, even for text that never went through tray_tip.
    static void copy_tip(NOTIFYICONDATAW& nid, const std::wstring& tip) {
        std::size_t n = std::min(tip.size(), std::size(nid.szTip) - 1);
        std::copy_n(tip.data(), n, nid.szTip);
        nid.szTip[n] = L'\0';
    }

    // Runs in the constructor and again on each TaskbarCreated. shown_ records whether the shell
    // holds the icon, and set_image and set_tooltip use it to decide whether NIM_MODIFY is needed.
    bool add() {
        std::lock_guard lock(mu_);
        NOTIFYICONDATAW nid = base_data();
        nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
        nid.uCallbackMessage = kIconMessage;
        nid.hIcon = icon_;
        copy_tip(nid, tip_);
        shown_ = ::Shell_NotifyIconW(NIM_ADD, &nid) != FALSE;
        if (shown_) {
            // Version 4 changes the callback layout. The low word of lParam carries the event, and
            // wParam carries the anchor x and y; handle() relies on both.
            nid.uVersion = NOTIFYICON_VERSION_4;
            ::Shell_NotifyIconW(NIM_SETVERSION, &nid);
        }
        return shown_;
    }

    void open_menu(int x, int y) {
        // Without the foreground the menu would not close when the user clicks elsewhere.
        ::SetForegroundWindow(hwnd_);
        // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND.
        // TPM_BOTTOMALIGN puts the menu's bottom edge at y, so it opens upward from the task bar.
        // The horizontal side follows the system's menu-drop setting.
        UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON |
                     (::GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN) | TPM_BOTTOMALIGN;
        // Stays in the menu's modal loop until the user picks an entry or dismisses the menu. A
        // result of 0 means dismissed.
        UINT chosen = static_cast<UINT>(::TrackPopupMenuEx(menu_, flags, x, y, hwnd_, nullptr));
        ::PostMessageW(hwnd_, WM_NULL, 0, 0);
        // The test rejects 0 as well as any id past the end of entries_.
        if (chosen >= 1 && chosen <= entries_.size()) {
            std::string entry = entries_[chosen - 1];
            // entry is copied into the task, so the string outlives this call. The handler runs
            // through shell_.post rather than from inside the window procedure.
            shell_.post([this, entry] {
                if (handlers_.menu) handlers_.menu(entry);
            });
        }
    }

    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == kIconMessage) {
            UINT what = LOWORD(lp);
            if (auto ev = tray_event_for(what)) {
                shell_.post([this, e = *ev] {
                    if (handlers_.event) handlers_.event(e);
                });
            }
            if (tray_opens_menu(what, menu_on_left_)) {
                // The casts to short keep negative coordinates on monitors left of or above the
                // primary one. For example, x = -1200 arrives as 0xFB50 in the low word and casts
                // back to -1200.
                POINT pt{static_cast<short>(LOWORD(wp)), static_cast<short>(HIWORD(wp))};
                if (what != WM_CONTEXTMENU && what != NIN_SELECT && what != NIN_KEYSELECT) ::GetCursorPos(&pt);
                open_menu(pt.x, pt.y);
            }
            return 0;
        }
        // Message 0 is WM_NULL, which open_menu posts itself. If registration had failed and left
        // 0, every menu would re-add the icon without the second test.
        if (msg == taskbar_created_ && taskbar_created_ != 0) {
            add();
            return 0;
        }
        if (msg == WM_CLOSE) {
            ::DestroyWindow(hwnd_);
            return 0;
        }
        return ::DefWindowProcW(hwnd_, msg, wp, lp);
    }

    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        // WM_NCCREATE is the first message whose lParam carries the CREATESTRUCTW with `this`.
        // hwnd_ is set here because further messages arrive before CreateWindowExW returns.
        if (msg == WM_NCCREATE) {
            auto* self = static_cast<Win32Tray*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
            self->hwnd_ = hwnd;
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<Win32Tray*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // Messages that arrive before WM_NCCREATE, or after the destructor cleared the pointer,
        // get default handling.
        if (!self) return ::DefWindowProcW(hwnd, msg, wp, lp);
        return self->handle(msg, wp, lp);
    }

    WindowShell& shell_;
    const std::string id_;
    const bool menu_on_left_;
    TrayHandlers handlers_;
    // Menu entry ids in menu order. For each entry, its index equals the command id minus 1.
    std::vector<std::string> entries_;
    std::mutex mu_;
    HWND hwnd_ = nullptr;
    DWORD thread_ = 0;
    HMENU menu_ = nullptr;
    HICON icon_ = nullptr;
    std::wstring tip_;
    // Stays 0 when registration fails.
    UINT taskbar_created_ = 0;
    bool shown_ = false;
};

}  // namespace

// Kinds that have no button (move, enter, leave) carry TrayButton::left, and so do double clicks
// with released false.
std::optional<TrayEvent> tray_event_for(UINT notification) {
    using K = TrayEvent::Kind;
    auto click = [](TrayButton b, bool released) { return TrayEvent{K::click, b, released}; };
    switch (notification) {
    case WM_LBUTTONDOWN: return click(TrayButton::left, false);
    case WM_LBUTTONUP: return click(TrayButton::left, true);
    case WM_RBUTTONDOWN: return click(TrayButton::right, false);
    case WM_RBUTTONUP: return click(TrayButton::right, true);
    case WM_MBUTTONDOWN: return click(TrayButton::middle, false);
    case WM_MBUTTONUP: return click(TrayButton::middle, true);
    // Enter or Space on the focused icon: the keyboard's way of clicking it.
    case NIN_KEYSELECT: return click(TrayButton::left, true);
    case WM_LBUTTONDBLCLK: return TrayEvent{K::double_click, TrayButton::left, false};
    case WM_RBUTTONDBLCLK: return TrayEvent{K::double_click, TrayButton::right, false};
    case WM_MBUTTONDBLCLK: return TrayEvent{K::double_click, TrayButton::middle, false};
    case WM_MOUSEMOVE: return TrayEvent{K::move, TrayButton::left, false};
    case NIN_POPUPOPEN: return TrayEvent{K::enter, TrayButton::left, false};
    case NIN_POPUPCLOSE: return TrayEvent{K::leave, TrayButton::left, false};
    default: return std::nullopt;
    }
}

// Only WM_CONTEXTMENU opens the menu by default. NIN_SELECT, which comes from a left click, opens
// it only when menu_on_left_click is set.
bool tray_opens_menu(UINT notification, bool menu_on_left_click) {
    return notification == WM_CONTEXTMENU || (menu_on_left_click && notification == NIN_SELECT);
}

// The limit of 127 comes from szTip's 128 units, one of which is the terminator. For example, with
// 130 units and a high surrogate at index 126, n drops to 126 and the whole pair is cut.
std::wstring tray_tip(std::string_view utf8) {
    std::wstring w = widen(utf8);
    constexpr std::size_t max = 127;
    if (w.size() <= max) return w;
    std::size_t n = max;
    if (w[n - 1] >= 0xD800 && w[n - 1] <= 0xDBFF) --n;  // do not keep a lone high surrogate
    return w.substr(0, n);
}

// Each '&' is doubled. For example, "Save & Quit" becomes "Save && Quit", which the menu shows as
// "Save & Quit".
std::wstring menu_label(std::string_view utf8) {
    std::wstring out;
    for (wchar_t c : widen(utf8)) {
        out.push_back(c);
        if (c == L'&') out.push_back(L'&');
    }
    return out;
}

// A TrayIcon that is not a Win32Tray yields a default probe: null handles, message 0 and shown
// false.
TrayProbe probe_tray(TrayIcon& icon) {
    auto* t = dynamic_cast<Win32Tray*>(&icon);
    return t ? t->probe() : TrayProbe{};
}

}  // namespace win32

// Construction errors surface here as std::runtime_error: a bad PNG, a failed menu or window, or a
// running task bar that refuses the icon.
std::unique_ptr<TrayIcon> make_tray_icon(WindowShell& shell, const TraySpec& request, TrayHandlers handlers) {
    return std::make_unique<win32::Win32Tray>(shell, request, std::move(handlers));
}

}  // namespace kx::platform
