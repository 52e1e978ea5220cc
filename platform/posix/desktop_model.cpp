/*
 * Keeps the named model parts in one map behind a mutex; model_state and model_act copy what they
 * need under the lock and call the part's functions only after releasing it, so those functions
 * may register or unregister parts themselves.
 */
#include "desktop_model.hpp"

#include <map>
#include <mutex>

namespace kx::platform::posix {

namespace {
std::mutex g_mu;
std::map<std::string, ModelPart>& parts() {
    static std::map<std::string, ModelPart> p;
    return p;
}
}  // namespace

void register_model_part(const std::string& name, ModelPart part) {
    std::lock_guard lock(g_mu);
    // Registering a name already present replaces the earlier part.
    parts()[name] = std::move(part);
}

void unregister_model_part(const std::string& name) {
    std::lock_guard lock(g_mu);
    parts().erase(name);
}

nlohmann::json model_state() {
    std::map<std::string, ModelPart> copy;
    {
        std::lock_guard lock(g_mu);
        copy = parts();
    }
    nlohmann::json out = nlohmann::json::object();
    for (auto& [name, part] : copy) out[name] = part.state();
    return out;
}

bool model_act(const std::string& name, const nlohmann::json& action) {
    ModelPart part;
    {
        std::lock_guard lock(g_mu);
        auto it = parts().find(name);
        if (it == parts().end()) return false;
        // The copied functions stay callable even if the part is unregistered meanwhile.
        part = it->second;
    }
    return part.act(action);
}

}  // namespace kx::platform::posix
