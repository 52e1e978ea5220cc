/*
 * Undoes the system changes that the settings record as active, reading config.json straight from
 * the local app data folder. If performance mode is on, the optimize script is written out and run
 * with its saved backup, and the user's power plan is then restored. If advertising blocking is
 * on, dns_block runs elevated with mode off. Each step ignores what the one before it gave.
 */
#include "uninstall_cleanup.hpp"

#include <fstream>

#include "engine/launch_forms.hpp"
#include "engine/runner.hpp"
#include "platform/app_identity.hpp"
#include "settings_store.hpp"

namespace kx {

namespace fs = std::filesystem;

namespace {

// A parent that is not an object and a missing member both give null, which then reaches the
// scripts as their backup.
json member_or_null(const json& obj, const char* name) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(name);
    return it == obj.end() ? json(nullptr) : *it;
}

void undo_performance_mode(const ScriptLibrary& lib, const fs::path& folder, const json& settings,
                           const PlanToolRun& run_plan) {
    // Without an optimize script in the library, the function goes straight to restoring the plan.
    if (const ScriptEntry* entry = lookup_script(lib, "optimize")) {
        std::error_code ec;
        fs::create_directories(script_folder(folder), ec);
        const fs::path file = script_file_path(folder, entry->name);
        {
            std::ofstream f(file, std::ios::binary | std::ios::trunc);
            const std::string text = script_file_content(lib, *entry);
            f.write(text.data(), static_cast<std::streamsize>(text.size()));
        }
        json args = {{"backup", member_or_null(settings, "optBackup")}, {"on", false}};
        platform::ProcessSpec request;
        request.program = platform::powershell_program();
        request.args = powershell_args(file_launch_command(file));
        // The script gets its arguments as compact JSON in the KX_ARGS environment variable.
        request.extra_env = {{"KX_ARGS", compact_json(args)}};
        (void)platform::run_process(request);
    }
    // Runs even when the script failed or was absent: it restores optBackup.powerScheme, or
    // Balanced when that value is not a 36-character text.
    apply_power_plan(false, settings_power_scheme(settings), run_plan);
}

void undo_ad_blocking(const ScriptLibrary& lib, const fs::path& folder, const json& adblock) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    json args = {{"backup", member_or_null(adblock, "backup")},
                 {"dohAdded", member_or_null(adblock, "dohAdded")},
                 {"mode", "off"}};
    // Windows asks the user for permission; whatever comes back, the uninstall goes on.
    (void)run_script_elevated(lib, folder, "dns_block", args);
}

}  // namespace

void run_uninstall_cleanup(const ScriptLibrary& lib, const PlanToolRun& run_plan) {
    // Read directly: the window shell, which knows the data folder, is never built here.
    const fs::path folder = platform::path_from_utf8(platform::get_env("LOCALAPPDATA").value_or("")) / kAppId;
    const json settings = read_settings_file(folder);
    // Performance mode is undone first; each undo runs only when its flag is the JSON value true.
    if (settings_flag_true(settings, "optimizado")) undo_performance_mode(lib, folder, settings, run_plan);
    const json adblock = member_or_null(settings, "adblock");
    // The on member of adblock must be the boolean true; a missing or non-object adblock counts as
    // off.
    if (settings_flag_true(adblock, "on")) undo_ad_blocking(lib, folder, adblock);
}

}  // namespace kx
