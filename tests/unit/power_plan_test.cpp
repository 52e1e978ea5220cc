// The apply routine's runs of the plan tool, the watcher's wanted mode, and the
// watcher's memory of what it applied, as tables.
#include <gtest/gtest.h>

#include "host/power_plan.hpp"

namespace {

using kx::json;
using kx::platform::PowerStatus;
using Runs = std::vector<std::string>;

const std::string kHigh = kx::kHighPerformancePlan, kBalanced = kx::kBalancedPlan, kBest = kx::kBestPerformanceOverlay,
                  kRec = kx::kRecommendedOverlay;
// A 36-character GUID-shaped value (8-4-4-4-12 plus four hyphens), the length the apply routine
// accepts as a saved plan.
const std::string kUserPlan = "11111111-2222-3333-4444-555555555555";

// Records each plan-tool call as "verb id" and reports failure only for a call naming the High
// performance plan while high_plan_exists is false, whatever the verb.
struct Recorder {
    Runs runs;
    bool high_plan_exists = true;
    // The returned function captures this, so the Recorder must outlive it.
    kx::PlanToolRun fn() {
        return [this](const std::string& verb, const std::string& id) {
            runs.push_back(verb + " " + id);
            return id != kHigh || high_plan_exists;
        };
    }
};

// max tries the High performance plan first; only if that run fails does it fall back to the saved
// plan with the Best performance overlay. normal sets the saved plan with the Recommended overlay.
// A saved plan of any length but 36, or none, becomes Balanced.
TEST(PowerPlan, ApplyRoutine) {
    struct Case {
        const char* name;
        bool max;
        std::optional<std::string> original;
        bool high_exists;
        Runs expected;
    } cases[] = {
        {"max with the High performance plan: one run", true, kUserPlan, true, {"/setactive " + kHigh}},
        {"max without it: user's plan plus Best performance overlay",
         true, kUserPlan, false, {"/setactive " + kHigh, "/setactive " + kUserPlan, "/overlaysetactive " + kBest}},
        {"normal returns to the user's plan", false, kUserPlan, true, {"/setactive " + kUserPlan, "/overlaysetactive " + kRec}},
        {"null original: Balanced", false, std::nullopt, true, {"/setactive " + kBalanced, "/overlaysetactive " + kRec}},
        {"empty original: Balanced", false, "", true, {"/setactive " + kBalanced, "/overlaysetactive " + kRec}},
        {"35 characters: Balanced", false, kUserPlan.substr(1), true, {"/setactive " + kBalanced, "/overlaysetactive " + kRec}},
        {"37 characters: Balanced", true, kUserPlan + "x", false,
         {"/setactive " + kHigh, "/setactive " + kBalanced, "/overlaysetactive " + kBest}},
        {"any 36 characters pass unvalidated", false, std::string(36, 'z'), true,
         {"/setactive " + std::string(36, 'z'), "/overlaysetactive " + kRec}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        r.high_plan_exists = c.high_exists;
        kx::apply_power_plan(c.max, c.original, r.fn());
        EXPECT_EQ(r.runs, c.expected);
    }
}

// PowerStatus is {ac_line, battery_flag}. Only a machine off mains with a real battery (flag not
// 128 or 255) can get normal, and only when autoPerf is not the JSON false; a string "false" or
// null does not count.
TEST(PowerPlan, WantedMode) {
    const PowerStatus desktop{1, 128}, unknown_battery_state{1, 255}, laptop_mains{1, 1}, laptop_battery{0, 0},
        laptop_undetermined{255, 8};
    struct Case {
        const char* name;
        const char* settings;
        std::optional<PowerStatus> power;
        kx::PowerMode expected;
    } cases[] = {
        {"desktop", "{}", desktop, kx::PowerMode::max},
        {"battery flag 255 is no battery", "{}", unknown_battery_state, kx::PowerMode::max},
        {"laptop on mains", "{}", laptop_mains, kx::PowerMode::max},
        {"laptop on battery, autoPerf absent", "{}", laptop_battery, kx::PowerMode::normal},
        {"laptop on battery, autoPerf null", R"({"autoPerf": null})", laptop_battery, kx::PowerMode::normal},
        {"laptop on battery, autoPerf \"false\"", R"({"autoPerf": "false"})", laptop_battery, kx::PowerMode::normal},
        {"laptop on battery, autoPerf false", R"({"autoPerf": false})", laptop_battery, kx::PowerMode::max},
        {"undetermined mains counts as connected", "{}", laptop_undetermined, kx::PowerMode::max},
        {"failed query: no battery", "{}", std::nullopt, kx::PowerMode::max},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kx::wanted_power_mode(json::parse(c.settings), c.power), c.expected);
    }
}

// The steps share the settings, the power state and the watcher's memory, so their order matters.
// Turning the mode off runs nothing but still resets the memory, so switching it back on applies
// max again.
TEST(PowerPlan, WatcherAppliesOnlyWhenTheWantedModeChanges) {
    json settings = {{"optimizado", true}, {"optBackup", {{"powerScheme", kUserPlan}}}};
    std::optional<PowerStatus> power = PowerStatus{1, 1};
    Recorder r;
    // The getters capture by reference, so each cycle reads the values the step just changed.
    kx::PowerWatcher w([&] { return settings; }, [&] { return power; }, r.fn());

    struct Step {
        const char* name;
        std::function<void()> change;
        Runs expected;
    } steps[] = {
        {"first cycle with the mode on applies max", [] {}, {"/setactive " + kHigh}},
        {"nothing changed: nothing runs", [] {}, {}},
        {"unplugged: normal with the user's plan", [&] { power = PowerStatus{0, 0}; },
         {"/setactive " + kUserPlan, "/overlaysetactive " + kRec}},
        {"plugged in again: max", [&] { power = PowerStatus{1, 8}; }, {"/setactive " + kHigh}},
        {"mode off: nothing runs", [&] { settings["optimizado"] = false; }, {}},
        {"mode on again: max again although it was the last applied", [&] { settings["optimizado"] = true; },
         {"/setactive " + kHigh}},
        {"optimizado not the JSON true counts as off", [&] { settings["optimizado"] = "true"; }, {}},
        {"unreadable settings (an empty object) count as off", [&] { settings = json::object(); }, {}},
        {"a powerScheme that is not a string means Balanced",
         [&] {
             // A numeric powerScheme is ignored, and unplugging at the same time makes the mode
             // normal, so Balanced is set.
             settings = {{"optimizado", true}, {"optBackup", {{"powerScheme", 42}}}};
             power = PowerStatus{0, 0};
         },
         {"/setactive " + kBalanced, "/overlaysetactive " + kRec}},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        // Clearing before the cycle makes each step compare only the runs of its own cycle.
        r.runs.clear();
        w.cycle();
        EXPECT_EQ(r.runs, s.expected);
    }
}

}  // namespace
