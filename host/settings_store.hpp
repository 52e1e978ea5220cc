// The settings document: one JSON value that the page owns, kept in config.json of the
// data folder. The host stores it whole, in a fixed pretty form with sorted keys, and
// reads back only the few fields its background work needs.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kx {

using json = nlohmann::json;

inline constexpr const char* kSettingsFile = "config.json";
inline constexpr const char* kSettingsTempFile = "config.json.tmp";

// A save refused because the four ID digits could not be sealed for this user.
inline constexpr const char* kSealFailedMessage =
    "no se pudieron proteger los cuatro dígitos del DNI; la configuración no se guardó";

// The stored form: keys in byte order at every level, two spaces a level, UTF-8 without
// byte-order mark and without escaping, no newline at the end.
std::string settings_text(const json& doc);

// config.json read leniently, exactly as stored; an empty object when it is missing,
// unreadable or holds no JSON value.
json read_settings_file(const std::filesystem::path& folder);

// The document as the page gets it: the stored one with the sealed fields opened.
json load_settings(const std::filesystem::path& folder);

// Seals the private fields and stores the document through config.json.tmp, flushed and
// moved over config.json in one step. Gives the system's error text on failure, or
// kSealFailedMessage when the private fields could not be sealed; in both cases
// config.json keeps its previous content.
std::optional<std::string> save_settings(const std::filesystem::path& folder, const json& doc);

// The four ID digits never stand in plain text on disk: on save the value of `dni4` is
// replaced by {"sealed": base64 of the value sealed for this user}; nothing when they
// cannot be sealed, since storing them plain would leak them and storing null would
// lose them while the page believes them saved. On load the seal is opened again; a
// seal that cannot be opened (another user, a lost key) gives null, which sends the
// user through the link screen again rather than leaking anything.
std::optional<json> seal_private_fields(json doc);
json open_private_fields(json doc);

// Fields the host itself reads. Only the JSON value true switches a mode on; `autoPerf`
// is on unless it is the JSON value false. A field under a parent that is not an object
// counts as missing.
bool settings_flag_true(const json& doc, const char* field);
bool settings_auto_perf(const json& doc);
std::optional<std::string> settings_power_scheme(const json& doc);

}  // namespace kx
