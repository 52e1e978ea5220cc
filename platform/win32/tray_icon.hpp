// Pieces of the notification-area icon that its tests reach directly.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "../tray.hpp"

namespace kx::platform::win32 {

// What the icon's callback message means, with NOTIFYICON_VERSION_4: the low word of
// lParam is the mouse message or NIN_* notification. Nothing for what the program does
// not hear about (NIN_SELECT repeats the left button's release; WM_CONTEXTMENU opens the
// menu instead).
std::optional<TrayEvent> tray_event_for(UINT notification);

// Whether this notification opens the context menu.
bool tray_opens_menu(UINT notification, bool menu_on_left_click);

// The tooltip as the shell takes it: at most 127 UTF-16 units, never half a surrogate pair.
std::wstring tray_tip(std::string_view utf8);

// A menu label shown as written: '&' would otherwise underline the next letter.
std::wstring menu_label(std::string_view utf8);

// The window and menu behind an icon made by make_tray_icon, for tests.
struct TrayProbe {
    HWND window = nullptr;
    HMENU menu = nullptr;
    UINT callback_message = 0;
    bool shown = false;  // the shell took the icon
};
TrayProbe probe_tray(TrayIcon& icon);

}  // namespace kx::platform::win32
