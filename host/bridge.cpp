/*
 * Command dispatch and argument decoding for page calls. Bridge::invoke finds the command by name
 * and wraps its arguments in Args. It turns any exception the handler throws, including the
 * ArgumentError raised by Args::fail, into a failed reply carrying the message.
 */
#include "bridge.hpp"

namespace kx {

const json* Args::member(std::string_view name) const {
    // A non-object argument value behaves as if every member were missing.
    if (!args_.is_object()) return nullptr;
    auto it = args_.find(name);
    return it == args_.end() ? nullptr : &*it;
}

void Args::fail(std::string_view name, std::string_view expected) const {
    throw ArgumentError("argumento inválido para el comando " + std::string(cmd_) + ": «" + std::string(name) +
                        "» debe ser " + std::string(expected));
}

std::string Args::text(std::string_view name) const {
    const json* m = member(name);
    if (!m || !m->is_string()) fail(name, "texto");
    return m->get<std::string>();
}

std::optional<std::string> Args::text_or_null(std::string_view name) const {
    const json* m = member(name);
    // Missing and explicit null are treated the same; any other non-string is rejected.
    if (!m || m->is_null()) return std::nullopt;
    if (!m->is_string()) fail(name, "texto o null");
    return m->get<std::string>();
}

std::optional<bool> Args::boolean_or_null(std::string_view name) const {
    const json* m = member(name);
    if (!m || m->is_null()) return std::nullopt;
    if (!m->is_boolean()) fail(name, "true, false o null");
    return m->get<bool>();
}

json Args::any(std::string_view name) const {
    const json* m = member(name);
    // Only absence fails here; a member that is present, even null, is returned as is.
    if (!m) fail(name, "un valor JSON");
    return *m;
}

json Args::any_or_null(std::string_view name) const {
    const json* m = member(name);
    return m ? *m : json(nullptr);
}

void Bridge::invoke(const std::string& cmd, const json& args, platform::Reply reply) {
    // Linear search in table order; the first command with a matching name handles the call.
    for (const auto& c : table_) {
        if (c.name != cmd) continue;
        try {
            c.handler(ctx_, Args(c.name, args), reply);
        } catch (const std::exception& e) {
            // Undecodable arguments, or a quick command that failed: the page gets the text.
            reply(false, e.what());
        }
        return;
    }
    // Reached only when no entry matched; the page gets the name it sent.
    reply(false, "comando desconocido: " + cmd);
}

}  // namespace kx
