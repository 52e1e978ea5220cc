/*
 * Builds the exact text a release signature covers and checks a parsed manifest against the
 * release key. verify_manifest reads version, url and sha256 through string_field and joins them
 * with signed_message. It then decodes and checks the key, then decodes sig and runs
 * ed25519_verify. The first step that fails returns its message, and no later step runs.
 */
#include "manifest.hpp"

#include "engine/crypto.hpp"

namespace kx {

namespace {
// Null when m is not an object, lacks the field, or holds a non-string there, so any non-null
// result holds a string that get_ref can read.
const nlohmann::json* string_field(const nlohmann::json& m, const char* name) {
    if (!m.is_object()) return nullptr;
    auto it = m.find(name);
    return it != m.end() && it->is_string() ? &*it : nullptr;
}
}  // namespace

std::string ascii_lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string signed_message(std::string_view version, std::string_view url, std::string_view sha256) {
    std::string msg;
    // Only the digest is lowered, so a manifest with an upper-case sha256 verifies against a
    // signature over the lower-case form; version and url are signed byte for byte.
    msg.append(version).append("\n").append(url).append("\n").append(ascii_lower(std::string(sha256)));
    return msg;
}

std::optional<std::string> verify_manifest(const nlohmann::json& manifest, std::string_view key_base64) {
    const auto* version = string_field(manifest, "version");
    if (!version) return "falta version";
    const auto* url = string_field(manifest, "url");
    if (!url) return "falta url";
    const auto* sha256 = string_field(manifest, "sha256");
    if (!sha256) return "falta sha256";
    const std::string message =
        signed_message(version->get_ref<const std::string&>(), url->get_ref<const std::string&>(),
                       sha256->get_ref<const std::string&>());

    auto key = base64_decode(key_base64);
    if (!key) return "clave inválida: no es base64 estándar canónico";
    // The key is vetted before sig is read, so a bad key is reported even for a manifest with no
    // sig.
    if (key->size() != kEd25519KeyBytes) return "clave inválida";
    if (!ed25519_key_usable(*key)) return "clave inválida: no es un punto de Ed25519 de orden grande";

    const auto* sig_text = string_field(manifest, "sig");
    if (!sig_text) return "falta sig";
    auto sig = base64_decode(sig_text->get_ref<const std::string&>());
    if (!sig || sig->size() != kEd25519SigBytes) return "firma ilegible";
    if (!ed25519_verify(*sig, message, *key)) return kBadSignature;
    return std::nullopt;
}

}  // namespace kx
