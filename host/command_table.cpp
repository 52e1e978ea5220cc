#include "commands.hpp"

namespace kx {

// Groups are appended in this order. Since Bridge::invoke takes the first name match, an earlier
// group wins if two groups share a name.
std::vector<Command> command_table() {
    std::vector<Command> table;
    add_script_commands(table);
    add_lifecycle_commands(table);
    add_settings_commands(table);
    add_desktop_commands(table);
    add_tray_commands(table);
    add_power_commands(table);
    add_update_commands(table);  // update_check and update_install
    return table;
}

}  // namespace kx
