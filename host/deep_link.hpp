// Deep links (vorquel-mantenimiento:open?page=<name>) from notifications and the shell.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kx {

// The page named by the first deep-link argument: the ASCII letters and digits after the
// first "page=" (possibly empty). Nothing when no argument is a deep link.
std::optional<std::string> parse_deep_link(const std::vector<std::string>& args);

}  // namespace kx
