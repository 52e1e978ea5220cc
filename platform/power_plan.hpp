// The system tool that switches power plans: powercfg.exe in the product. The Linux
// stand-in starts the program named by KX_POWERCFG (tests name a recorder there), else
// "powercfg", which does not exist on Linux, so every run there counts as failed.
#pragma once

#include <string>

namespace kx::platform {

std::string power_plan_program();

}  // namespace kx::platform
