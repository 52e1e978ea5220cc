#include "application.hpp"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "bridge.hpp"
#include "deep_link.hpp"
#include "embedded.hpp"
#include "engine/script_library.hpp"
#include "platform/platform.hpp"

KX_DECLARE_EMBEDDED(page)

namespace kx {

namespace {

bool has_switch(const std::vector<std::string>& args, std::string_view s) {
    return std::find(args.begin(), args.end(), s) != args.end();
}

std::optional<std::string_view> page_file(std::string_view path) {
    for (std::size_t i = 0; i < embedded::page_count; ++i)
        if (path == embedded::page_files[i].name) return embedded::page_files[i].text();
    return std::nullopt;
}

}  // namespace

int run_application(const std::vector<std::string>& args) {
    try {
        const bool launched_at_login = has_switch(args, "--tray");
        AppState state(launched_at_login, platform::now_ms(), parse_deep_link(args));

        std::unique_ptr<Bridge> bridge;
        std::unique_ptr<platform::WindowShell> shell;
        platform::ShellHandlers handlers;
        handlers.invoke = [&](const std::string& cmd, const json& a, platform::Reply reply) {
            bridge->invoke(cmd, a, std::move(reply));
        };
        handlers.second_launch = [&](std::vector<std::string> passed, std::string) {
            if (auto page = parse_deep_link(passed)) {
                state.set_pending_page(*page);
                shell->emit("open-page", *page);
            }
            shell->show_main();
        };
        handlers.setup = [&] {
            write_script_files(product_library(), platform::data_folder());
            if (!launched_at_login) shell->show_main();
        };
        handlers.page_file = page_file;
        shell = platform::make_window_shell(std::move(handlers));

        HostContext ctx{state, *shell, product_library(),
                        [](std::function<void()> work) { std::thread(std::move(work)).detach(); }};
        bridge = std::make_unique<Bridge>(ctx, command_table());
        return shell->run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "no se pudo iniciar Vorquel Vardelo: %s\n", e.what());
        return 1;
    }
}

}  // namespace kx
