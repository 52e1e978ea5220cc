/*
 * Keeps the page's settings document in config.json. Reads use shared access and are lenient, and
 * writes go through a flushed temporary file that is moved over the original. load_settings opens
 * the sealed dni4 value on the way in, and save_settings seals it on the way out.
 * read_settings_file on its own serves background readers, which see dni4 still sealed. The three
 * settings_ readers accept a document of any shape.
 */
#include "settings_store.hpp"

#include "engine/crypto.hpp"
#include "engine/output_parser.hpp"
#include "platform/files.hpp"
#include "platform/user_secret.hpp"

namespace kx {

namespace fs = std::filesystem;

namespace {
// The one member whose value is sealed for the current user.
constexpr const char* kPrivateField = "dni4";
// The single key of the wrapper object that replaces the sealed value.
constexpr const char* kSealedMember = "sealed";
}  // namespace

std::string settings_text(const json& doc) {
    // nlohmann's objects keep their keys in byte order and its doubles print in the
    // shortest form that reads back to the same value, which is the stored form.
    return doc.dump(2, ' ', false, json::error_handler_t::replace);
}

json read_settings_file(const fs::path& folder) {
    // Shared: the power watcher reads while the page saves, and must neither make the
    // save's replacing move fail nor be refused by it.
    auto bytes = platform::read_file_shared(folder / kSettingsFile);
    // A missing or unreadable file reads as an empty object, so the readers below fall back to
    // their defaults.
    if (!bytes) return json::object();
    auto value = parse_script_output(*bytes);
    return value ? std::move(*value) : json::object();
}

std::optional<json> seal_private_fields(json doc) {
    // A document that is not an object has no private member and is stored as it is.
    if (!doc.is_object()) return doc;
    auto it = doc.find(kPrivateField);
    if (it == doc.end() || it->is_null()) return doc;
    // The value is sealed as its compact JSON text, so any JSON type, such as the string "1234" or
    // a number, comes back with the same type when it is parsed on load.
    auto sealed = platform::protect_for_user(compact_json(*it));
    if (!sealed) return std::nullopt;
    *it = json{{kSealedMember, base64_encode(*sealed)}};
    return doc;
}

json open_private_fields(json doc) {
    if (!doc.is_object()) return doc;
    auto it = doc.find(kPrivateField);
    // A dni4 that is not an object, for example null or plain text, is passed through unchanged.
    if (it == doc.end() || !it->is_object()) return doc;
    // Starting from null means any failed step leaves dni4 as null. Failed steps include a missing
    // or non-string sealed member, bad base64, a seal that cannot be opened, and unparsable text.
    json value = nullptr;
    auto s = it->find(kSealedMember);
    if (s != it->end() && s->is_string())
        if (auto raw = base64_decode(s->get<std::string>()))
            if (auto plain = platform::unprotect_for_user(*raw)) {
                // Parsed without exceptions; bad text gives a discarded value, which is skipped.
                json parsed = json::parse(*plain, nullptr, false);
                if (!parsed.is_discarded()) value = std::move(parsed);
            }
    *it = std::move(value);
    return doc;
}

json load_settings(const fs::path& folder) { return open_private_fields(read_settings_file(folder)); }

std::optional<std::string> save_settings(const fs::path& folder, const json& doc) {
    const auto sealed = seal_private_fields(doc);
    // Sealing fails before anything touches the disk.
    if (!sealed) return std::string(kSealFailedMessage);
    const std::string text = settings_text(*sealed);
    const fs::path tmp = folder / kSettingsTempFile;
    // The temporary file is written first, so a failed write leaves config.json untouched; the
    // move then replaces it in one step.
    if (auto err = platform::write_file_flushed(tmp, text)) return err->text();
    if (auto err = platform::replace_file(tmp, folder / kSettingsFile)) return err->text();
    return std::nullopt;
}

bool settings_flag_true(const json& doc, const char* field) {
    if (!doc.is_object()) return false;
    auto it = doc.find(field);
    return it != doc.end() && it->is_boolean() && it->get<bool>();
}

bool settings_auto_perf(const json& doc) {
    // A document that is not an object counts as automatic switching on.
    if (!doc.is_object()) return true;
    auto it = doc.find("autoPerf");
    // Only an explicit false turns it off: a missing value, true, or a string such as "no" all
    // count as on.
    return !(it != doc.end() && it->is_boolean() && !it->get<bool>());
}

std::optional<std::string> settings_power_scheme(const json& doc) {
    if (!doc.is_object()) return std::nullopt;
    auto backup = doc.find("optBackup");
    if (backup == doc.end() || !backup->is_object()) return std::nullopt;
    auto scheme = backup->find("powerScheme");
    // Only a string is accepted here; apply_power_plan later rejects any value that is not exactly
    // 36 characters.
    if (scheme == backup->end() || !scheme->is_string()) return std::nullopt;
    return scheme->get<std::string>();
}

}  // namespace kx
