// Commands about the process itself: the page waiting from a deep link, and ending.
#include "commands.hpp"

namespace kx {

void add_lifecycle_commands(std::vector<Command>& table) {
    table.push_back({"take_page", [](HostContext& ctx, const Args&, platform::Reply reply) {
                         auto page = ctx.state.take_page();
                         reply(true, page ? json(*page) : json(nullptr));
                     }});
    table.push_back({"quit", [](HostContext& ctx, const Args&, platform::Reply reply) {
                         reply(true, nullptr);
                         ctx.shell.exit(0);
                     }});
}

}  // namespace kx
