// Files carried inside the executable (scripts, the page, pictures), generated at build time.
#pragma once

#include <cstddef>
#include <string_view>

namespace kx::embedded {

struct File {
    const char* name;
    const unsigned char* data;
    std::size_t size;
    std::string_view text() const { return {reinterpret_cast<const char*>(data), size}; }
};

}  // namespace kx::embedded

// Declares the table that kx_embed(<symbol> ...) generates.
#define KX_DECLARE_EMBEDDED(symbol)                       \
    namespace kx::embedded {                              \
    extern const File symbol##_files[];                   \
    extern const std::size_t symbol##_count;              \
    }
