/*
 * Runs the host process. One switch runs uninstall cleanup and exits. Otherwise the process claims
 * the single instance, builds the window shell with handlers that forward page calls to the
 * Bridge, and runs the shell's loop. Launches from later processes go through a LaunchInbox. The
 * inbox queues them until the shell and bridge exist, then posts each one to the window thread,
 * where it becomes a second launch. shell->setup writes the script files, builds the tray and
 * starts the watchers.
 */
#include "application.hpp"

#include <algorithm>
#include <mutex>
#include <thread>

#include "boot_monitor.hpp"
#include "bridge.hpp"
#include "deep_link.hpp"
#include "embedded.hpp"
#include "engine/script_library.hpp"
#include "pictures.hpp"
#include "platform/app_identity.hpp"
#include "platform/platform.hpp"
#include "platform/png.hpp"
#include "platform/single_instance.hpp"
#include "power_plan.hpp"
#include "tray.hpp"
#include "uninstall_cleanup.hpp"

KX_DECLARE_EMBEDDED(page)

namespace kx {

namespace {

// Exact, case-sensitive match against whole arguments.
bool has_switch(const std::vector<std::string>& args, std::string_view s) {
    return std::find(args.begin(), args.end(), s) != args.end();
}

// Serves the embedded page files by exact path; an unknown path gives nullopt.
std::optional<std::string_view> page_file(std::string_view path) {
    for (std::size_t i = 0; i < embedded::page_count; ++i)
        if (path == embedded::page_files[i].name) return embedded::page_files[i].text();
    return std::nullopt;
}

std::string current_directory() {
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    // An unreadable working directory is passed on as an empty string.
    return ec ? std::string() : platform::utf8_from_path(p);
}

// Later launches can arrive from the moment the instance is claimed, before the window
// shell exists; they wait here and are then handed to the window thread in order.
class LaunchInbox {
public:
    void deliver(platform::LaunchRequest req) {
        std::lock_guard lock(mu_);
        // Delivery and open share one lock. A request therefore either joins the queue before open
        // drains it or is posted directly, and arrival order is kept either way.
        if (shell_) {
            post(std::move(req));
            return;
        }
        waiting_.push_back(std::move(req));
    }
    void open(platform::WindowShell* shell, std::function<void(platform::LaunchRequest)> handle) {
        std::lock_guard lock(mu_);
        shell_ = shell;
        handle_ = std::move(handle);
        // Requests that came in before the shell existed are posted first, in arrival order.
        for (auto& r : waiting_) post(std::move(r));
        waiting_.clear();
    }
    void close() {
        std::lock_guard lock(mu_);
        // After close, deliveries are only queued, so nothing is posted to a shell whose loop has
        // ended.
        shell_ = nullptr;
    }

private:
    void post(platform::LaunchRequest req) {
        // The handler is copied into each task, so posted work does not depend on handle_ later
        // on.
        shell_->post([h = handle_, r = std::move(req)]() mutable { h(std::move(r)); });
    }
    std::mutex mu_;
    platform::WindowShell* shell_ = nullptr;
    std::function<void(platform::LaunchRequest)> handle_;
    std::vector<platform::LaunchRequest> waiting_;
};

int fatal(const std::string& why) {
    platform::report_fatal("no se pudo iniciar Vorquel Vardelo: " + why);
    return 1;
}

}  // namespace

int run_application(const std::vector<std::string>& args) {
    // The uninstaller path needs no window and no single-instance claim; it always reports
    // success.
    if (has_switch(args, "--uninstall-cleanup")) {
        try {
            run_uninstall_cleanup(product_library(), run_plan_tool);
        } catch (...) {
            // The uninstaller goes on whatever happened here.
        }
        return 0;
    }
    try {
        const bool launched_at_login = has_switch(args, "--tray");
        AppState state(launched_at_login, platform::now_ms(), parse_deep_link(args));

        auto inbox = std::make_shared<LaunchInbox>();
        auto claim = platform::claim_single_instance(kAppId, {args, current_directory()},
                                                     [inbox](platform::LaunchRequest r) { inbox->deliver(std::move(r)); });
        // Another instance took the arguments, so this process just exits with 0.
        if (std::holds_alternative<platform::HandedOver>(claim)) return 0;
        if (auto* err = std::get_if<platform::SystemError>(&claim)) return fatal(err->text());

        // The handlers below capture bridge and shell by reference while both are still empty.
        // Both are filled in further down and stay alive until run() returns.
        std::unique_ptr<Bridge> bridge;
        std::unique_ptr<platform::WindowShell> shell;
        platform::ShellHandlers handlers;
        handlers.invoke = [&](const std::string& cmd, const json& a, platform::Reply reply) {
            bridge->invoke(cmd, a, std::move(reply));
        };
        handlers.second_launch = [&](std::vector<std::string> passed, std::string) {
            if (auto page = parse_deep_link(passed)) {
                // The page is stored as pending and also emitted, so it can be picked up either
                // way.
                state.set_pending_page(*page);
                shell->emit("open-page", *page);
            }
            shell->show_main();
        };
        handlers.setup = [&] {
            const auto data = platform::data_folder();
            write_script_files(product_library(), data);
            build_tray(state, *shell);
            auto icon = platform::decode_png(embedded_picture(kShieldPicture));
            // Thrown from setup, this stops start-up with the decoding message.
            if (!icon) throw std::runtime_error("el ícono vardelo.png no se pudo decodificar");
            shell->set_main_icon(*icon);
            // At a sign-in start the window stays hidden and only the boot monitor runs.
            if (!launched_at_login) shell->show_main();
            start_power_watcher(data);
            if (launched_at_login) start_boot_monitor(state.boot);
        };
        handlers.page_file = page_file;
        shell = platform::make_window_shell(handlers);

        HostContext ctx{state, *shell, product_library(),
                        [](std::function<void()> work) { std::thread(std::move(work)).detach(); }};
        bridge = std::make_unique<Bridge>(ctx, command_table());
        // The inbox opens only after the bridge exists, so queued launches find every handler
        // ready.
        inbox->open(shell.get(), [second = handlers.second_launch](platform::LaunchRequest r) {
            second(std::move(r.args), std::move(r.cwd));
        });
        int code = shell->run();
        inbox->close();
        return code;
    } catch (const std::exception& e) {
        return fatal(e.what());
    }
}

}  // namespace kx
