// --uninstall-cleanup: the uninstaller's last call, which gives the machine back as it
// was before performance mode and advertising blocking. Needs no window, no tray and no
// single instance; ignores every failure.
#pragma once

#include "engine/script_library.hpp"
#include "power_plan.hpp"

namespace kx {

void run_uninstall_cleanup(const ScriptLibrary& lib, const PlanToolRun& run_plan);

}  // namespace kx
