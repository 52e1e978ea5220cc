/*
 * Wraps libsodium for base64, SHA-256 and Ed25519 checks. Entry points that start libsodium work
 * call ready() first, which runs sodium_init once through a function-local static and throws if it
 * failed. Sha256 keeps libsodium's hashing state in its own aligned byte array, and update and hex
 * cast that storage back to the library's state type.
 */
#include "crypto.hpp"

#include <sodium.h>

#include <stdexcept>

namespace kx {

namespace {
// libsodium picks its implementations on first use; sodium_init is safe to call from any
// thread and any number of times.
void ready() {
    // The static is set once; if initialisation failed, rc stays negative and every later call
    // throws again rather than using an unready library.
    static const int rc = sodium_init();
    if (rc < 0) throw std::runtime_error("libsodium no pudo iniciarse");
}
const unsigned char* bytes_of(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
}  // namespace

// Ensures the 128-byte buffer declared in Sha256 can hold libsodium's state, so the casts below
// never write past it.
static_assert(sizeof(crypto_hash_sha256_state) <= 128, "Sha256 keeps the state in 128 bytes");
static_assert(crypto_sign_PUBLICKEYBYTES == kEd25519KeyBytes && crypto_sign_BYTES == kEd25519SigBytes);

std::string base64_encode(std::string_view bytes) {
    ready();
    // The encoded length includes a terminating NUL: 5 bytes need 8 characters plus 1, which is
    // then trimmed.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes_of(bytes), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
    ready();
    // Sized for the largest possible output with slack: 8 characters give a 9-byte buffer, and len
    // then reports the real count (6 for unpadded text, fewer with padding).
    std::string out(text.size() / 4 * 3 + 3, '\0');
    size_t len = 0;
    // No characters to ignore and no end pointer: anything left over is an error.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    out.resize(len);
    return out;
}

Sha256::Sha256() {
    ready();
    crypto_hash_sha256_init(reinterpret_cast<crypto_hash_sha256_state*>(state_.data()));
}

void Sha256::update(std::string_view bytes) {
    crypto_hash_sha256_update(reinterpret_cast<crypto_hash_sha256_state*>(state_.data()), bytes_of(bytes),
                              bytes.size());
}

// Finalises the hash: the 32-byte digest becomes 64 lower-case hex characters plus the NUL that
// sodium_bin2hex writes, where the string constructor stops.
std::string Sha256::hex() {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(reinterpret_cast<crypto_hash_sha256_state*>(state_.data()), digest);
    char text[2 * crypto_hash_sha256_BYTES + 1];
    sodium_bin2hex(text, sizeof text, digest, sizeof digest);
    return text;
}

std::string sha256_hex(std::string_view bytes) {
    Sha256 h;
    h.update(bytes);
    return h.hex();
}

bool ed25519_key_usable(std::string_view public_key) {
    ready();
    // The size is checked first, so the point check never reads 32 bytes from a shorter key.
    return public_key.size() == kEd25519KeyBytes && crypto_core_ed25519_is_valid_point(bytes_of(public_key)) == 1;
}

bool ed25519_verify(std::string_view signature, std::string_view message, std::string_view public_key) {
    ready();
    // Wrong sizes are refused before libsodium reads its fixed-length signature and key buffers.
    if (signature.size() != kEd25519SigBytes || public_key.size() != kEd25519KeyBytes) return false;
    return crypto_sign_verify_detached(bytes_of(signature), bytes_of(message), message.size(),
                                       bytes_of(public_key)) == 0;
}

}  // namespace kx
