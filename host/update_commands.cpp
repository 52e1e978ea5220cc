// update_check and update_install: each runs on a worker, since both wait for a
// download by the `update` script.
#include "commands.hpp"
#include "updater/release_config.hpp"
#include "updater/updater.hpp"
#include "version.hpp"

namespace kx {

namespace {
// Bundles the update script runner, the product version, the manifest URL and the release key. The
// runner holds lib by reference, so the library must outlive every use of the setup.
UpdaterSetup updater_setup(const ScriptLibrary& lib) {
    return {[&lib](const json& args) { return run_script(lib, "update", args); }, std::string(kProductVersion),
            std::string(manifest_url()), std::string(release_key())};
}

// The getter and setter of the pending update held in AppState; state is captured by reference.
PendingSlot pending_slot(AppState& state) {
    return {[&state] { return state.pending_update(); },
            [&state](std::optional<json> m) { state.set_pending_update(std::move(m)); }};
}

// The json alternative is the success answer, and the string alternative is the error text.
void answer(const platform::Reply& reply, UpdateAnswer a) {
    if (auto* v = std::get_if<json>(&a))
        reply(true, std::move(*v));
    else
        reply(false, std::get<std::string>(a));
}
}  // namespace

void add_update_commands(std::vector<Command>& table) {
    table.push_back({"update_check", [](HostContext& ctx, const Args&, platform::Reply reply) {
                         // Context members are captured as pointers for the worker, so the library
                         // and state must live as long as the task.
                         const ScriptLibrary* lib = &ctx.library;
                         AppState* state = &ctx.state;
                         ctx.run_blocking([lib, state, reply] {
                             answer(reply, update_check(updater_setup(*lib), pending_slot(*state)));
                         });
                     }});
    table.push_back({"update_install", [](HostContext& ctx, const Args& a, platform::Reply reply) {
                         InstallRequest request;
                         // A missing or null auto member means a manual install.
                         request.automatic = a.boolean_or_null("auto").value_or(false);
                         // Asked here, on the window thread, where the window lives.
                         request.window_on_screen =
                             request.automatic && ctx.shell.is_visible_main() && !ctx.shell.is_minimized_main();
                         platform::WindowShell* shell = &ctx.shell;
                         // The exit callback holds the shell by pointer, so the shell must outlive
                         // any call to it from the worker.
                         request.request_exit = [shell] { shell->exit(0); };
                         const ScriptLibrary* lib = &ctx.library;
                         AppState* state = &ctx.state;
                         // The request, including its exit callback, is copied into the task.
                         ctx.run_blocking([lib, state, request, reply] {
                             answer(reply, update_install(updater_setup(*lib), pending_slot(*state), request));
                         });
                     }});
}

}  // namespace kx
