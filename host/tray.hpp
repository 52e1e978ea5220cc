// The shield in the notification area: its pictures, menu and click rule, and set_tray.
// The page decides the colour; the host never changes it on its own.
#pragma once

#include <string>
#include <string_view>

#include "app_state.hpp"
#include "platform/tray.hpp"
#include "platform/window_shell.hpp"

namespace kx {

inline constexpr const char* kTrayId = "main";
inline constexpr const char* kShopLink = "https://vorquel.com.ar/?utm_source=vorquel-vardelo";

// The picture for a colour: the exact words "red" and "amber" give a badge, anything
// else the plain shield.
std::string_view tray_picture_for(std::string_view color);

platform::TraySpec tray_spec();

// The menu's and the icon's handlers, on the window thread.
void on_tray_menu(platform::WindowShell& shell, const std::string& entry_id);
void on_tray_event(platform::WindowShell& shell, const platform::TrayEvent& event);

// Adds the icon to the notification area and to the state's list. Throws when the icon
// or its menu cannot be made, which ends the start.
void build_tray(AppState& state, platform::WindowShell& shell);

// Never fails: no icon, an undecodable picture or a refused tooltip leave things as they were.
void set_tray(AppState& state, std::string_view color, const std::string& tip);

}  // namespace kx
