// The Linux stand-in's model of the desktop parts that have no Linux counterpart (the
// main window's state, the tray icon). Each part gives its state as JSON and takes
// actions as JSON; the loopback bridge exposes them to tests on /model, behind the same
// token as the page's calls.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace kx::platform::posix {

struct ModelPart {
    std::function<nlohmann::json()> state;
    // Gives false when the action is not understood.
    std::function<bool(const nlohmann::json& action)> act;
};

void register_model_part(const std::string& name, ModelPart part);
void unregister_model_part(const std::string& name);
// {part name: state, ...}
nlohmann::json model_state();
// False when there is no such part or it did not understand the action.
bool model_act(const std::string& name, const nlohmann::json& action);

}  // namespace kx::platform::posix
