// update_check and update_install: the release check against the signed manifest and
// the hand-over to a verified installer. The `update` script only downloads; every
// decision, and the installer's digest, is the host's.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "engine/runner.hpp"
#include "platform/platform.hpp"

namespace kx {

// A command's answer, or its one message.
using UpdateAnswer = std::variant<nlohmann::json, std::string>;

struct UpdaterSetup {
    // Runs the `update` script with these arguments (an ordinary run).
    std::function<RunOutcome(const nlohmann::json& args)> run_update;
    std::string running_version;
    std::string manifest_url;
    std::string key_base64;  // the release key, standard base64
};

// The pending update slot, read and replaced under its own lock by the caller's state.
struct PendingSlot {
    std::function<std::optional<nlohmann::json>()> get;
    std::function<void(std::optional<nlohmann::json>)> set;
};

// Fetches the manifest, verifies it and compares versions; a newer verified release
// is kept in the slot, anything else empties it. A failure leaves the slot alone.
UpdateAnswer update_check(const UpdaterSetup& setup, const PendingSlot& slot);

inline constexpr const char* kInUse = "en_uso";
inline constexpr const char* kNoPendingUpdate = "no hay una versión nueva para instalar";
inline constexpr const char* kUnsafeAddress = "dirección no segura";
inline constexpr const char* kDigestMismatch = "el archivo descargado no coincide con el original; no se instaló";
inline constexpr const char* kNoFile = "sin archivo";
inline constexpr std::chrono::milliseconds kExitDelay{600};

struct InstallRequest {
    bool automatic = false;
    // Whether the main window is visible and not minimised (false when it cannot be told).
    bool window_on_screen = false;
    // Asked from a thread of its own kExitDelay after the installer started.
    std::function<void()> request_exit;
};

// Downloads the pending release through the script, hashes the file itself while
// holding it so that nobody can change it, starts it detached with "/S" "/RELAUNCH"
// (and "/TRAY" when automatic) and has the program end kExitDelay later.
UpdateAnswer update_install(const UpdaterSetup& setup, const PendingSlot& slot, const InstallRequest& request);

// The installer's start: the file with its switches, detached from the program.
platform::ProcessSpec installer_launch(const std::string& path, bool automatic);

}  // namespace kx
