// A file held open for reading while the program relies on its content: on Windows it is
// opened sharing read access only, so until it is closed nobody can write to it, rename
// it or delete it, and what was read is what another reader (a process start) gets.
// Linux has no such sharing rule; there the stand-in only reads.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <variant>

#include "platform.hpp"

namespace kx::platform {

class HeldFile {
public:
    virtual ~HeldFile() = default;
    // The next bytes from the current position; 0 at the end; nothing when reading fails.
    virtual std::optional<std::size_t> read(char* buf, std::size_t size) = 0;
};

std::variant<std::unique_ptr<HeldFile>, SystemError> hold_for_reading(const std::filesystem::path& path);

}  // namespace kx::platform
