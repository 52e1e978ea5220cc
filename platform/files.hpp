// Files that must survive a crash or a kill at any moment: written whole to a sibling,
// flushed to the disk, then moved over the old file in one step. A reader sees the old
// or the new complete file, never a part of one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform.hpp"

namespace kx::platform {

// Creates or truncates the file, writes all the bytes and flushes them to the disk
// before answering. The file is readable by its owner alone where the system has such
// permissions.
std::optional<SystemError> write_file_flushed(const std::filesystem::path& path, std::string_view bytes);

// Moves `from` over `to`, replacing it in one step (Windows: MoveFileExW with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, retried briefly on a sharing
// violation). On failure both files stay as they were.
std::optional<SystemError> replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Reads a whole file that a writer may be replacing meanwhile (the settings, which the
// power watcher reads while the page saves). Windows refuses to open a file for a moment
// while a replacing move runs, so a sharing or access refusal is retried briefly, and the
// file is opened with every sharing flag so that the reader stands in nobody's way for
// longer than it reads. Nothing when the file cannot be read.
std::optional<std::string> read_file_shared(const std::filesystem::path& path);

}  // namespace kx::platform
