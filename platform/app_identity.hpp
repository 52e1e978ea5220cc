// Names the program is known by on every platform.
#pragma once

namespace kx {
inline constexpr const char* kAppId = "ar.com.vorquel.mantenimiento";
inline constexpr const char* kAppName = "Vorquel Vardelo";
inline constexpr const char* kFallbackFolder = "VorquelMantenimiento";
inline constexpr const char* kDeepLinkPrefix = "vorquel-mantenimiento:";
}  // namespace kx
