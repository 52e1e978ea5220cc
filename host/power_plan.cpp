#include "power_plan.hpp"

#include <thread>

#include "platform/power_plan.hpp"
#include "settings_store.hpp"

namespace kx {

bool run_plan_tool(const std::string& verb, const std::string& id) {
    platform::ProcessSpec request;
    request.program = platform::power_plan_program();
    request.args = {verb, id};
    auto res = platform::run_process(request);
    auto* done = std::get_if<platform::ProcessResult>(&res);
    return done && done->exit_code == 0;
}

void apply_power_plan(bool max, const std::optional<std::string>& original, const PlanToolRun& run) {
    const std::string plan = original && original->size() == 36 ? *original : std::string(kBalancedPlan);
    if (max) {
        if (run("/setactive", kHighPerformancePlan)) return;
        // Many modern laptops have no High performance plan: keep the user's plan and
        // lay the Best performance overlay on it instead.
        run("/setactive", plan);
        run("/overlaysetactive", kBestPerformanceOverlay);
        return;
    }
    run("/setactive", plan);
    run("/overlaysetactive", kRecommendedOverlay);
}

PowerMode wanted_power_mode(const json& settings, const std::optional<platform::PowerStatus>& power) {
    const bool has_battery = power && power->battery_flag != 255 && power->battery_flag != 128;
    const bool on_battery = power && power->ac_line == 0;  // undetermined counts as mains
    if (settings_auto_perf(settings) && has_battery && on_battery) return PowerMode::normal;
    return PowerMode::max;
}

void PowerWatcher::cycle() {
    const json settings = read_settings_();
    if (!settings_flag_true(settings, "optimizado")) {
        // Forgotten, so that switching the mode on again applies at once.
        last_ = PowerMode::none;
        return;
    }
    PowerMode wanted = wanted_power_mode(settings, power_());
    if (wanted == last_) return;
    apply_power_plan(wanted == PowerMode::max, settings_power_scheme(settings), run_);
    last_ = wanted;
}

void start_power_watcher(const std::filesystem::path& data_folder) {
    std::thread([data_folder] {
        PowerWatcher watcher([&] { return read_settings_file(data_folder); }, [] { return platform::power_status(); },
                             run_plan_tool);
        for (;;) {
            try {
                watcher.cycle();
            } catch (...) {
                // Never stops: the next cycle tries again.
            }
            std::this_thread::sleep_for(kPowerWatchInterval);
        }
    }).detach();
}

}  // namespace kx
