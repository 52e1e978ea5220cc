#include "window_shell.hpp"

namespace kx::platform {

CallJson read_call_json(std::string_view text) {
    using json = nlohmann::json;
    CallJson out;
    // The parser itself keeps its levels on the heap; the callback stops it from building
    // anything below the limit, so the value handed on can be copied and written safely.
    auto limit = [&out](int depth, json::parse_event_t event, json&) {
        bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
        if (opens && depth >= kMaxCallNesting) {
            out.too_deep = true;
            return false;
        }
        return true;
    };
    out.value = json::parse(text, limit, false);
    return out;
}

std::string too_deep_message() {
    return "pedido rechazado: los argumentos tienen más de " + std::to_string(kMaxCallNesting) +
           " niveles de anidamiento";
}

}  // namespace kx::platform
