/*
 * Desktop-side helpers behind page commands. They filter links to a few schemes and turn page text
 * into safe file names. They decode base64 pictures (optionally data-URL form) and save them
 * atomically, and build the JSON the page reads for power, app and boot information. Failures come
 * back as text, never as exceptions, apart from what the platform calls may throw.
 */
#include "desktop_actions.hpp"

#include "engine/crypto.hpp"
#include "pictures.hpp"
#include "platform/desktop.hpp"
#include "platform/files.hpp"
#include "version.hpp"

namespace kx {

namespace fs = std::filesystem;

bool link_allowed(std::string_view url) {
    for (std::string_view p : {"https://", "http://", "ms-settings:", "mailto:"})
        if (url.substr(0, p.size()) == p) return true;
    return false;
}

std::optional<std::string> open_external(const std::string& url) {
    // The return is the error text; nullopt means the link was handed to the system.
    if (!link_allowed(url)) return std::string(kLinkRefused);
    if (auto err = platform::open_link(url)) return err->text();
    return std::nullopt;
}

std::string reveal_target(std::string_view path) {
    std::string out;
    // Double quotes are removed so the path cannot break out of a quoted argument.
    for (char c : path)
        if (c != '"') out += c;
    return out;
}

std::string png_file_name(std::string_view name) {
    std::string out;
    for (char c : name) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (keep) out += c;
    }
    // Only ASCII letters, digits, '_' and '-' survive; for example, "mi foto!" becomes
    // "mifoto.png". A name with nothing left falls back to a fixed base name.
    return (out.empty() ? std::string("vorquel") : out) + ".png";
}

namespace {
bool b64_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Says what makes the text not canonical base64, for the page's log.
std::string describe_base64_fault(std::string_view t) {
    size_t pad = 0;
    while (pad < t.size() && pad < 2 && t[t.size() - 1 - pad] == '=') ++pad;
    for (size_t i = 0; i + pad < t.size(); ++i)
        if (!b64_char(t[i]))
            return "base64 inválido: carácter no permitido en la posición " + std::to_string(i);
    // Checks run in this order: a bad character first, then the length, and only then padding or
    // leftover bits.
    if (t.size() % 4 != 0) return "base64 inválido: longitud " + std::to_string(t.size()) + " no es múltiplo de 4";
    return "base64 inválido: relleno o bits finales incorrectos";
}
}  // namespace

std::variant<std::string, std::string> decode_png_payload(std::string_view b64) {
    size_t comma = b64.rfind(',');
    // Everything up to the last comma is dropped, which strips a data-URL header; text with no
    // comma is decoded whole.
    std::string_view payload = comma == std::string_view::npos ? b64 : b64.substr(comma + 1);
    // Index 0 holds the decoded bytes and index 1 the error text. Both alternatives are strings,
    // so the index has to be chosen explicitly.
    if (auto bytes = base64_decode(payload)) return std::variant<std::string, std::string>(std::in_place_index<0>, *bytes);
    return std::variant<std::string, std::string>(std::in_place_index<1>, describe_base64_fault(payload));
}

SavedPicture save_png(std::string_view b64, std::string_view name, const std::optional<fs::path>& pictures,
                      const fs::path& data_folder) {
    auto payload = decode_png_payload(b64);
    if (!payload_ok(payload)) return {std::nullopt, std::get<1>(payload)};
    // Without a pictures folder the data folder is used; the same subfolder is added in both
    // cases.
    const fs::path folder = (pictures ? *pictures : data_folder) / "Vorquel";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return {std::nullopt, platform::system_error(ec).text()};
    const fs::path file = folder / platform::path_from_utf8(png_file_name(name));
    fs::path tmp = file;
    tmp += ".tmp";
    // Through a sibling: a reader (the share dialog, a viewer) never sees half a picture.
    if (auto err = platform::write_file_flushed(tmp, std::get<0>(payload))) return {std::nullopt, err->text()};
    if (auto err = platform::replace_file(tmp, file)) {
        // The temporary file is removed only when the replace fails; a failed write may still
        // leave it behind.
        fs::remove(tmp, ec);
        return {std::nullopt, err->text()};
    }
    // The path is made absolute; the error from that step is not checked.
    return {platform::utf8_from_path(fs::absolute(file, ec)), std::nullopt};
}

json power_state_json(const std::optional<platform::PowerStatus>& status) {
    if (!status) return {{"ac", nullptr}, {"hasBattery", false}};
    json ac = nullptr;
    // Any ac_line value other than 1 or 0 leaves "ac" null, meaning unknown.
    if (status->ac_line == 1) ac = true;
    if (status->ac_line == 0) ac = false;
    // Flag values 255 and 128 count as no battery; every other value counts as having one.
    bool battery = status->battery_flag != 255 && status->battery_flag != 128;
    return {{"ac", ac}, {"hasBattery", battery}};
}

std::string product_version() { return kProductVersion; }

json app_info_json(const AppState& state) {
    const fs::path data = platform::data_folder();
    auto exe = platform::executable_path();
    return {{"version", product_version()},
            {"exe", exe ? platform::utf8_from_path(*exe) : std::string()},
            {"icon", platform::utf8_from_path(data / kShieldPicture)},
            {"shopIcon", platform::utf8_from_path(data / kShopIcon)},
            {"aumid", kAppUserModelId},
            {"launchedAtLogin", state.launched_at_login}};
}

json boot_info_json(const AppState& state) {
    // A copy taken under the record's lock. readyMs stays null until the boot monitor has
    // finished.
    BootRecord rec = state.boot->get();
    return {{"launchedAtLogin", state.launched_at_login},
            {"appStartMs", rec.app_start_ms},
            {"readyMs", rec.ready_ms ? json(*rec.ready_ms) : json(nullptr)},
            {"timedOut", rec.timed_out}};
}

}  // namespace kx
