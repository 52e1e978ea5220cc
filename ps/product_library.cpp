// The product's script library: the scripts, prelude and pictures embedded at build time.
#include <string_view>

#include "embedded.hpp"
#include "engine/script_library.hpp"

KX_DECLARE_EMBEDDED(scripts)
KX_DECLARE_EMBEDDED(prelude)
KX_DECLARE_EMBEDDED(pictures)

namespace kx {

namespace {
ScriptLibrary build() {
    using namespace kx::embedded;
    ScriptLibrary lib;
    if (prelude_count) lib.prelude = prelude_files[0].text();
    for (std::size_t i = 0; i < scripts_count; ++i) lib.scripts.push_back({scripts_files[i].name, scripts_files[i].text()});
    // Only the two pictures that sit beside the scripts; the tray images stay inside.
    for (std::size_t i = 0; i < pictures_count; ++i) {
        std::string_view n = pictures_files[i].name;
        if (n == "vardelo.png" || n == "tienda-icono.ico") lib.pictures.push_back({n, pictures_files[i].text()});
    }
    return lib;
}
}  // namespace

const ScriptLibrary& product_library() {
    static const ScriptLibrary lib = build();
    return lib;
}

}  // namespace kx
