// The two ways a script run is handed to PowerShell: the file form for ordinary runs
// and the packed form (compressed, encoded, inside one command line) for elevated runs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "output_parser.hpp"
#include "script_library.hpp"

namespace kx {

inline constexpr const char* kTooLargeMessage = "tarea demasiado grande para ejecutarse con permiso";
inline constexpr size_t kEncodedCommandLimit = 30000;

// -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command <text>
std::vector<std::string> powershell_args(const std::string& command_text);

std::string file_launch_command(const std::filesystem::path& script_file);

// Text the elevated process runs: argument and result-path assignments, prelude, script.
std::string packed_full_text(const ScriptLibrary& lib, const ScriptEntry& entry, const json& args,
                             const std::filesystem::path& result_path);
// The -EncodedCommand value (base64 of the UTF-16LE bootstrap) for a full text.
std::string packed_encoded_command(const std::string& full_text);
// The wrapper command that asks Windows for elevation, or nothing when the encoded
// command is over the limit.
std::optional<std::string> packed_launch_command(const ScriptLibrary& lib, const ScriptEntry& entry,
                                                 const json& args, const std::filesystem::path& result_path);
std::optional<std::string> elevation_wrapper(const std::string& encoded_command);

}  // namespace kx
