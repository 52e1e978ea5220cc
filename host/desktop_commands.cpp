// Links, Explorer, saved pictures, facts about the program and the machine, and the
// frameless main window's own buttons.
#include "commands.hpp"
#include "desktop_actions.hpp"
#include "platform/desktop.hpp"

namespace kx {

// Registers each desktop command under its name; every handler shown answers through reply exactly
// once, with true and a value or with false and an error text.
void add_desktop_commands(std::vector<Command>& table) {
    table.push_back({"open_external", [](HostContext&, const Args& a, platform::Reply reply) {
                         // open_external gives text only when the link is refused or its handler
                         // cannot start, so an empty optional is success and the answer carries
                         // null.
                         if (auto err = open_external(a.text("url")))
                             reply(false, *err);
                         else
                             reply(true, nullptr);
                     }});
    table.push_back({"reveal", [](HostContext&, const Args& a, platform::Reply reply) {
                         // The path loses its double quotes before it reaches Explorer's /select
                         // argument; a failure answers with the platform error's text.
                         if (auto err = platform::reveal_file(reveal_target(a.text("path"))))
                             reply(false, err->text());
                         else
                             reply(true, nullptr);
                     }});
    table.push_back({"save_png", [](HostContext&, const Args& a, platform::Reply reply) {
                         std::string b64 = a.text("b64");
                         std::string name = a.text("name");
                         // pictures_folder is optional; save_png falls back to the data folder
                         // when there is none.
                         auto saved = save_png(b64, name, platform::pictures_folder(), platform::data_folder());
                         // Success is judged by path alone; without one, the error text is the
                         // answer.
                         if (saved.path)
                             reply(true, *saved.path);
                         else
                             reply(false, *saved.error);
                     }});
    table.push_back({"app_info", [](HostContext& ctx, const Args&, platform::Reply reply) {
                         reply(true, app_info_json(ctx.state));
                     }});
    table.push_back({"boot_info", [](HostContext& ctx, const Args&, platform::Reply reply) {
                         reply(true, boot_info_json(ctx.state));
                     }});
    table.push_back({"power_state", [](HostContext&, const Args&, platform::Reply reply) {
                         reply(true, power_state_json(platform::power_status()));
                     }});
    // The window buttons act on the main window through the shell; minimize and hide answer null,
    // while toggle and query answer with the value the shell returns.
    table.push_back({"win_minimize", [](HostContext& ctx, const Args&, platform::Reply reply) {
                         ctx.shell.minimize_main();
                         reply(true, nullptr);
                     }});
    table.push_back({"win_toggle_max", [](HostContext& ctx, const Args&, platform::Reply reply) {
                         reply(true, ctx.shell.toggle_max_main());
                     }});
    table.push_back({"win_is_max", [](HostContext& ctx, const Args&, platform::Reply reply) {
                         reply(true, ctx.shell.is_max_main());
                     }});
    table.push_back({"win_hide", [](HostContext& ctx, const Args&, platform::Reply reply) {
                         ctx.shell.hide_main();
                         reply(true, nullptr);
                     }});
}

}  // namespace kx
