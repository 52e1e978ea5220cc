// Paths on Windows are UTF-16; the program's text is UTF-8. std::filesystem would read a
// narrow string in the C runtime's locale and throw on a lone surrogate, so both
// directions go through the layer's own conversion, which replaces what it cannot carry.
#include "../platform.hpp"
#include "wide.hpp"

namespace kx::platform {

std::filesystem::path path_from_utf8(std::string_view utf8) { return std::filesystem::path(win32::widen(utf8)); }

std::string utf8_from_path(const std::filesystem::path& path) { return win32::narrow(path.native()); }

}  // namespace kx::platform
