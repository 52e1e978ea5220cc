// Small secrets kept for the current user only (the four ID digits of the settings
// document). Windows uses the user's data protection (DPAPI, CryptProtectData without
// UI); the Linux stand-in seals with a per-user key that only the owner can read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kx::platform {

// Opaque bytes that only this user can turn back into the text; nothing on failure.
std::optional<std::string> protect_for_user(std::string_view plain);
// The text sealed by protect_for_user; nothing when the bytes were altered, sealed for
// another user, or the key is gone.
std::optional<std::string> unprotect_for_user(std::string_view sealed);

}  // namespace kx::platform
