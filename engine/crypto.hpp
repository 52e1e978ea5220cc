// Base64, SHA-256 and Ed25519 verification, all from libsodium on both machines, so the
// update signature, the installer digest and every decoded base64 text are judged by the
// same code on Windows and in the tests here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx {

// Standard base64: RFC 4648 alphabet with '=' padding.
std::string base64_encode(std::string_view bytes);
// Nothing unless the whole text is canonical base64: padding present and complete, no
// bits set beyond the last byte, no white space, nothing after the padding.
std::optional<std::string> base64_decode(std::string_view text);

// SHA-256 of bytes fed in pieces; hex() ends it.
class Sha256 {
public:
    Sha256();
    void update(std::string_view bytes);
    std::string hex();  // lower-case hexadecimal

private:
    alignas(64) std::array<unsigned char, 128> state_{};  // room for crypto_hash_sha256_state
};
std::string sha256_hex(std::string_view bytes);

inline constexpr std::size_t kEd25519KeyBytes = 32;
inline constexpr std::size_t kEd25519SigBytes = 64;

// The public key is a canonical encoding of a curve point outside the small-order
// subgroup (a key no signature should be trusted under fails).
bool ed25519_key_usable(std::string_view public_key);
// RFC 8032 verification in its strict form: S below the group order, R and the key
// canonical points of large order, and the equation holding. Wrong sizes fail.
bool ed25519_verify(std::string_view signature, std::string_view message, std::string_view public_key);

}  // namespace kx
