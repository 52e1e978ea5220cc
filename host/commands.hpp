// Each group of commands adds itself to the bridge's table; command_table() lists the groups.
#pragma once

#include "bridge.hpp"

namespace kx {

void add_script_commands(std::vector<Command>& table);
void add_lifecycle_commands(std::vector<Command>& table);
void add_settings_commands(std::vector<Command>& table);
void add_desktop_commands(std::vector<Command>& table);
void add_tray_commands(std::vector<Command>& table);
void add_power_commands(std::vector<Command>& table);
// update_check and update_install.
void add_update_commands(std::vector<Command>& table);

}  // namespace kx
