// The one door between the page and the host: a fixed table of named commands. Each
// command decodes its own arguments, runs on the thread the table gives it and answers
// one JSON value or one error string. Nothing outside the table is reachable.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app_state.hpp"
#include "engine/script_library.hpp"
#include "platform/window_shell.hpp"

namespace kx {

using json = nlohmann::json;

// What a command may reach.
struct HostContext {
    AppState& state;
    platform::WindowShell& shell;
    const ScriptLibrary& library;
    // Runs work that blocks (script runs) away from the window thread; any number at once.
    std::function<void(std::function<void()>)> run_blocking;
};

// An argument that is missing or of the wrong type; the call fails before anything runs.
struct ArgumentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Typed readers for a command's argument object. Members not asked for are ignored.
class Args {
public:
    Args(std::string_view command, const json& args) : cmd_(command), args_(args) {}
    std::string text(std::string_view name) const;
    std::optional<std::string> text_or_null(std::string_view name) const;
    json any(std::string_view name) const;  // required, any JSON value (null allowed)
    std::optional<bool> boolean_or_null(std::string_view name) const;
    json any_or_null(std::string_view name) const;

private:
    const json* member(std::string_view name) const;
    [[noreturn]] void fail(std::string_view name, std::string_view expected) const;
    std::string_view cmd_;
    const json& args_;
};

using Handler = std::function<void(HostContext&, const Args&, platform::Reply)>;

struct Command {
    std::string_view name;
    Handler handler;
};

class Bridge {
public:
    Bridge(HostContext ctx, std::vector<Command> table) : ctx_(std::move(ctx)), table_(std::move(table)) {}
    // Called on the window thread for every page call.
    void invoke(const std::string& cmd, const json& args, platform::Reply reply);

private:
    HostContext ctx_;
    std::vector<Command> table_;
};

// The commands this host offers, in one table.
std::vector<Command> command_table();

}  // namespace kx
