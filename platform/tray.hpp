// The notification-area icon: one picture, a tooltip and a context menu. Windows adds it
// with Shell_NotifyIconW through the window shell's message window (and adds it again
// when Explorer restarts, on "TaskbarCreated"); the Linux stand-in keeps a model of it
// that tests read and drive through the loopback bridge.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.hpp"
#include "window_shell.hpp"

namespace kx::platform {

struct TrayMenuEntry {
    std::string id;
    std::string label;
};

enum class TrayButton { left, right, middle };

// What happened on the icon. Only `click` carries a button state.
struct TrayEvent {
    enum class Kind { click, double_click, enter, move, leave };
    Kind kind = Kind::click;
    TrayButton button = TrayButton::left;
    bool released = false;  // click events: the button went up (false: it went down)
};

struct TraySpec {
    std::string id;
    std::string_view png;  // the picture, an RGBA PNG
    std::string tooltip;
    std::vector<TrayMenuEntry> menu;  // in order, all enabled, no separators
    // Off: the menu opens on a right click only, by the platform's own handling (on
    // Windows after SetForegroundWindow, or it never closes).
    bool menu_on_left_click = false;
};

struct TrayHandlers {
    std::function<void(const std::string& entry_id)> menu;  // an entry was chosen
    std::function<void(const TrayEvent&)> event;           // anything else on the icon
};

class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    virtual const std::string& id() const = 0;
    // Replaces the picture; on failure (not a PNG, refused) the previous one stays.
    virtual std::optional<SystemError> set_image(std::string_view png) = 0;
    virtual std::optional<SystemError> set_tooltip(const std::string& text) = 0;
};

// Adds the icon; the handlers run on the shell's window thread. Throws
// std::runtime_error with a description when the icon or its menu cannot be made.
std::unique_ptr<TrayIcon> make_tray_icon(WindowShell& shell, const TraySpec& request, TrayHandlers handlers);

}  // namespace kx::platform
