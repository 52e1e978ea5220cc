/*
 * Names the power-plan program: KX_POWERCFG when it is set and not empty, else powercfg.
 */
#include "../power_plan.hpp"

#include "../platform.hpp"

namespace kx::platform {

std::string power_plan_program() {
    if (auto v = get_env("KX_POWERCFG"); v && !v->empty()) return *v;
    return "powercfg";
}

}  // namespace kx::platform
