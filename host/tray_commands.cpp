// set_tray: the page colours the shield and sets its tooltip.
#include "commands.hpp"
#include "tray.hpp"

namespace kx {

void add_tray_commands(std::vector<Command>& table) {
    table.push_back({"set_tray", [](HostContext& ctx, const Args& a, platform::Reply reply) {
                         std::string color = a.text("color");
                         std::string tip = a.text("tip");
                         set_tray(ctx.state, color, tip);
                         reply(true, nullptr);
                     }});
}

}  // namespace kx
