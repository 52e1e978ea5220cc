// Standard base64 (RFC 4648 alphabet, '=' padding).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kx {

std::string base64_encode(std::string_view bytes);
// Nothing when the text is not canonical base64 (bad character, bad length or padding).
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace kx
