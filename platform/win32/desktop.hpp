// The processes that hand links and files to the Windows shell, apart from starting
// them, so tests can check exactly what would be started without opening windows.
#pragma once

#include <string>

#include "../platform.hpp"

namespace kx::platform::win32 {

ProcessSpec link_launch(const std::string& url);
ProcessSpec reveal_launch(const std::string& path);

}  // namespace kx::platform::win32
