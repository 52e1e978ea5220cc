// config_get and config_set: the page reads its settings document whole and writes it
// back whole after every change.
#include "commands.hpp"
#include "platform/platform.hpp"
#include "settings_store.hpp"

namespace kx {

void add_settings_commands(std::vector<Command>& table) {
    table.push_back({"config_get", [](HostContext&, const Args&, platform::Reply reply) {
                         reply(true, load_settings(platform::data_folder()));
                     }});
    table.push_back({"config_set", [](HostContext&, const Args& a, platform::Reply reply) {
                         json doc = a.any("cfg");
                         if (auto err = save_settings(platform::data_folder(), doc))
                             reply(false, *err);
                         else
                             reply(true, nullptr);
                     }});
}

}  // namespace kx
