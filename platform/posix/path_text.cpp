// On Linux a path is a string of bytes, and the program's text is UTF-8: the bytes pass
// through unchanged in both directions.
#include "../platform.hpp"

namespace kx::platform {

std::filesystem::path path_from_utf8(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }

std::string utf8_from_path(const std::filesystem::path& path) { return path.native(); }

}  // namespace kx::platform
