// The signed release manifest: which fields are read, the message the maker signs, and
// the verification that every use of a manifest goes through first.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kx {

inline constexpr const char* kBadSignature = "la firma de la actualización no es válida";

// The digest's letters compared and signed in lower case (A-Z only; hex needs no more).
std::string ascii_lower(std::string text);

// version, a line feed, url, a line feed and the digest in lower case; no final line feed.
std::string signed_message(std::string_view version, std::string_view url, std::string_view sha256);

// Nothing when the manifest carries a valid signature by `key_base64` (standard base64
// of the 32-byte Ed25519 public key) over its version, url and sha256; otherwise the
// message that says why not. Changes nothing.
std::optional<std::string> verify_manifest(const nlohmann::json& manifest, std::string_view key_base64);

}  // namespace kx
