#include "tray.hpp"

#include <memory>

#include "desktop_actions.hpp"
#include "pictures.hpp"
#include "platform/app_identity.hpp"

namespace kx {

std::string_view tray_picture_for(std::string_view color) {
    if (color == "red") return embedded_picture(kTrayRed);
    if (color == "amber") return embedded_picture(kTrayAmber);
    return embedded_picture(kTrayShield);
}

platform::TraySpec tray_spec() {
    platform::TraySpec request;
    request.id = kTrayId;
    request.png = embedded_picture(kTrayShield);
    request.tooltip = kAppName;
    request.menu = {{"open", "Abrir Vorquel Vardelo"}, {"shop", "Tienda online Vorquel"}, {"exit", "Salir"}};
    request.menu_on_left_click = false;
    return request;
}

void on_tray_menu(platform::WindowShell& shell, const std::string& entry_id) {
    if (entry_id == "open") {
        shell.show_main();
    } else if (entry_id == "shop") {
        (void)open_external(kShopLink);  // a failure here has nobody to tell
    } else if (entry_id == "exit") {
        shell.exit(0);
    }
}

void on_tray_event(platform::WindowShell& shell, const platform::TrayEvent& event) {
    // Only the release of a left click opens the window; the right click's menu is the
    // platform's own business, and a double click arrives after two clicks anyway.
    if (event.kind == platform::TrayEvent::Kind::click && event.button == platform::TrayButton::left && event.released)
        shell.show_main();
}

void build_tray(AppState& state, platform::WindowShell& shell) {
    platform::TrayHandlers handlers;
    handlers.menu = [&shell](const std::string& id) { on_tray_menu(shell, id); };
    handlers.event = [&shell](const platform::TrayEvent& e) { on_tray_event(shell, e); };
    state.trays.add(platform::make_tray_icon(shell, tray_spec(), std::move(handlers)));
}

void set_tray(AppState& state, std::string_view color, const std::string& tip) {
    auto icon = state.trays.find(kTrayId);
    if (!icon) return;
    (void)icon->set_image(tray_picture_for(color));
    (void)icon->set_tooltip(tip);
}

}  // namespace kx
