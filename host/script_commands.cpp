// ps and ps_admin: run a named script, ordinary or with administrator permission, on a
// blocking worker, and answer its result unchanged (or the runner's message).
#include "commands.hpp"
#include "engine/runner.hpp"
#include "platform/platform.hpp"

namespace kx {

namespace {
// A missing or null args member becomes an empty object, so a script never receives null; any
// other value, even a non-object, passes on unchanged.
json script_args(const Args& a) {
    json v = a.any_or_null("args");
    return v.is_null() ? json::object() : v;
}

// On success the script's result JSON is moved out of the outcome and answered unchanged;
// otherwise the runner's message is the error text.
void answer(const platform::Reply& reply, RunOutcome outcome) {
    if (outcome.ok())
        reply(true, std::move(std::get<0>(outcome.v)));
    else
        reply(false, outcome.message());
}
}  // namespace

void add_script_commands(std::vector<Command>& table) {
    table.push_back({"ps", [](HostContext& ctx, const Args& a, platform::Reply reply) {
                         std::string name = a.text("name");
                         json args = script_args(a);
                         // The library is captured by pointer, so it must outlive the blocking
                         // task; name, args and reply are copied into the task.
                         const ScriptLibrary* lib = &ctx.library;
                         ctx.run_blocking([lib, name, args, reply] { answer(reply, run_script(*lib, name, args)); });
                     }});
    table.push_back({"ps_admin", [](HostContext& ctx, const Args& a, platform::Reply reply) {
                         std::string name = a.text("name");
                         json args = script_args(a);
                         const ScriptLibrary* lib = &ctx.library;
                         ctx.run_blocking([lib, name, args, reply] {
                             // The data folder is read on the worker when the elevated run starts,
                             // not when the command arrives.
                             answer(reply, run_script_elevated(*lib, platform::data_folder(), name, args));
                         });
                     }});
}

}  // namespace kx
