/*
 * Finds a picture compiled into the executable by its exact file name, scanning the embedded table
 * in order.
 */
#include "pictures.hpp"

#include "embedded.hpp"

KX_DECLARE_EMBEDDED(pictures)

namespace kx {

std::string_view embedded_picture(std::string_view name) {
    for (std::size_t i = 0; i < embedded::pictures_count; ++i)
        if (name == embedded::pictures_files[i].name) return embedded::pictures_files[i].text();
    return {};
}

}  // namespace kx
