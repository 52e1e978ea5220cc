// The product version, three dotted numbers; host/CMakeLists.txt checks it against the
// project's version.
#pragma once

namespace kx {
inline constexpr const char* kProductVersion = "1.0.0";
}  // namespace kx
