// Windows' power plan follows performance mode: the fastest plan while the mode is on
// (on a laptop, with automatic switching, only while on mains), the user's own plan
// otherwise. Switched with the system's plan tool, by power_apply and by a watcher that
// looks at the settings and the mains state every 20 seconds.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/platform.hpp"

namespace kx {

using json = nlohmann::json;

inline constexpr const char* kHighPerformancePlan = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
inline constexpr const char* kBalancedPlan = "381b4222-f694-41f0-9685-ff5bb260df2e";
inline constexpr const char* kBestPerformanceOverlay = "ded574b5-45a0-4f42-8737-46345c09c238";
inline constexpr const char* kRecommendedOverlay = "00000000-0000-0000-0000-000000000000";

// One run of the plan tool with two arguments; true when it started and ended with 0.
using PlanToolRun = std::function<bool(const std::string& verb, const std::string& id)>;

// The real tool, started without a console window and waited for.
bool run_plan_tool(const std::string& verb, const std::string& id);

// The apply routine. `original` is the user's own plan; anything but a text of exactly
// 36 characters means the Balanced plan.
void apply_power_plan(bool max, const std::optional<std::string>& original, const PlanToolRun& run);

enum class PowerMode { none, normal, max };

// The mode the watcher wants while performance mode is on: normal only on a machine with
// a battery that runs on it, with automatic switching on; max in every other case.
PowerMode wanted_power_mode(const json& settings, const std::optional<platform::PowerStatus>& power);

// The watcher's state and one cycle of its loop, apart from the sleeping so that tests
// can run cycles one after another.
class PowerWatcher {
public:
    PowerWatcher(std::function<json()> read_settings, std::function<std::optional<platform::PowerStatus>()> power,
                 PlanToolRun run)
        : read_settings_(std::move(read_settings)), power_(std::move(power)), run_(std::move(run)) {}
    void cycle();
    PowerMode last_applied() const { return last_; }

private:
    std::function<json()> read_settings_;
    std::function<std::optional<platform::PowerStatus>()> power_;
    PlanToolRun run_;
    PowerMode last_ = PowerMode::none;
};

inline constexpr std::chrono::seconds kPowerWatchInterval{20};

// Starts the watcher on its own thread for the life of the process, reading config.json
// in `data_folder`.
void start_power_watcher(const std::filesystem::path& data_folder);

}  // namespace kx
