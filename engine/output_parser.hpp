// The lenient reader for what scripts print (and for the settings file): tolerates
// byte-order marks, surrounding white space and text printed before the object.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace kx {

using json = nlohmann::json;

std::optional<json> parse_script_output(std::string_view bytes);

// Compact JSON text with keys in byte order and any invalid UTF-8 replaced.
std::string compact_json(const json& value);

}  // namespace kx
