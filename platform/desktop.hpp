// Handing things to the desktop: links to their handler, files to the file manager.
// Neither waits for the started program; both report only a failure to start it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform.hpp"

namespace kx::platform {

// Opens an already allow-listed link. Windows: "ms-settings:" links start explorer.exe
// with the link as its only argument; every other link starts rundll32.exe with
// url.dll,FileProtocolHandler and the link (standard command-line quoting). Linux: the
// program named by KX_OPENER, else xdg-open, with the link.
std::optional<SystemError> open_link(const std::string& url);

// Shows a file in the file manager. `path` holds no double quote (the caller removed
// them). Windows: explorer.exe with the one argument /select,"<path>" passed verbatim,
// without further quoting. Linux: the opener above with the file's folder, since file
// managers there have no common way to select a file.
std::optional<SystemError> reveal_file(const std::string& path);

// Full path of the running executable, or nothing when the system cannot give it.
std::optional<std::filesystem::path> executable_path();

}  // namespace kx::platform
