// What the page asks of the desktop: links, Explorer, saved pictures, and facts about
// the program and the machine.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app_state.hpp"
#include "platform/platform.hpp"

namespace kx {

using json = nlohmann::json;

inline constexpr const char* kLinkRefused = "enlace no permitido";
inline constexpr const char* kAppUserModelId = "Vorquel.Mantenimiento";

// The allowed beginnings, compared case-sensitively: https://, http://, ms-settings:, mailto:.
bool link_allowed(std::string_view url);

// Opens an allowed link with its handler; the error text when it is refused or the
// handler cannot be started.
std::optional<std::string> open_external(const std::string& url);

// `path` without its double quotes, as Explorer's /select," ... " argument needs it.
std::string reveal_target(std::string_view path);

// The file name for a saved picture: only ASCII letters, digits, '_' and '-' survive, so
// the file always lands directly in the target folder; "vorquel" when nothing does.
std::string png_file_name(std::string_view name);

// The bytes of the base64 after the last comma (a data: address or bare base64), or a
// description of what is wrong with it.
std::variant<std::string, std::string> decode_png_payload(std::string_view b64);
inline bool payload_ok(const std::variant<std::string, std::string>& v) { return v.index() == 0; }

// Saves into <pictures or data folder>/Vorquel/<name>.png, replacing an older file, and
// gives the full path; or the error text.
struct SavedPicture {
    std::optional<std::string> path;
    std::optional<std::string> error;
};
SavedPicture save_png(std::string_view b64, std::string_view name, const std::optional<std::filesystem::path>& pictures,
                      const std::filesystem::path& data_folder);

// The power_state answer for a status query (nothing when the query failed).
json power_state_json(const std::optional<platform::PowerStatus>& status);

json app_info_json(const AppState& state);
json boot_info_json(const AppState& state);

// The product version, three dotted numbers.
std::string product_version();

}  // namespace kx
