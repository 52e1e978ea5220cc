/*
 * Turns page requests and messages into checked values for the host, and host replies into JSON
 * text. A resource request passes through is_page_uri, then page_path_for (cut, percent-decode,
 * segment check), then page_mime_type. A posted message is checked in turn for origin, JSON
 * object, id, depth, then cmd. Answers and events are dumped with invalid UTF-8 replaced.
 */
#include "page_bridge.hpp"

#include "../window_shell.hpp"

#include <array>
#include <utility>

namespace kx::platform::win32 {

namespace {

using json = nlohmann::json;

// ASCII only; other bytes, including UTF-8 ones, compare unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(s[i]) != lower(prefix[i])) return false;
    return true;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Any '%' without two hex digits after it fails the whole decode rather than passing through;
// "a%2Fb" gives "a/b".
std::optional<std::string> percent_decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out.push_back(s[i]);
            continue;
        }
        if (i + 2 >= s.size()) return std::nullopt;
        int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

std::string dump_safe(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

bool is_page_uri(std::string_view uri) {
    if (!starts_with_nocase(uri, kPageOrigin)) return false;
    if (uri.size() == kPageOrigin.size()) return true;
    char next = uri[kPageOrigin.size()];
    return next == '/' || next == '?' || next == '#';
}

std::optional<std::string> page_path_for(std::string_view uri) {
    if (!is_page_uri(uri)) return std::nullopt;
    std::string_view rest = uri.substr(kPageOrigin.size());
    // Query and fragment are cut before decoding, so an escaped "%3F" stays part of the file name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    // Only one slash is dropped: "//x" leaves "/x", whose empty first segment is refused below.
    if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    auto path = percent_decode(rest);
    if (!path) return std::nullopt;
    // Checked after decoding, so only an empty path or a bare "/" is mapped to the start file.
    if (path->empty()) return std::string("index.html");
    if (path->find('\\') != std::string::npos || path->find('\0') != std::string::npos) return std::nullopt;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = path->find('/', start);
        std::string_view seg = std::string_view(*path).substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Runs after decoding, so "%2e%2e" and "%2F" separators are caught too; "a/" fails on its
        // empty last segment.
        if (seg.empty() || seg == "." || seg == "..") return std::nullopt;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return path;
}

std::string page_mime_type(std::string_view path) {
    static const std::array<std::pair<std::string_view, std::string_view>, 8> types = {{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".json", "application/json"},
        {".woff2", "font/woff2"},
        {".ico", "image/x-icon"},
    }};
    // Suffixes are compared case-sensitively: "LOGO.PNG" is sent as octet-stream.
    for (const auto& [ext, type] : types)
        if (path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext) return std::string(type);
    return "application/octet-stream";
}

std::variant<PageCall, PageRefusal> read_page_message(std::string_view source, std::string_view message_json) {
    // Refused before parsing, with no id, so a foreign document gets no answer at all.
    if (!is_page_uri(source)) return PageRefusal{std::nullopt, "origen no permitido"};
    auto read = read_call_json(message_json);
    json& msg = read.value;
    if (msg.is_discarded() || !msg.is_object()) return PageRefusal{std::nullopt, "mensaje ilegible"};
    auto id = msg.find("id");
    if (id == msg.end() || !(id->is_number_integer() || id->is_string())) return PageRefusal{std::nullopt, "mensaje sin id"};
    // Tested only once an id is known, so even an over-deep message gets an answer its promise can
    // settle on.
    if (read.too_deep) return PageRefusal{*id, too_deep_message()};
    auto cmd = msg.find("cmd");
    if (cmd == msg.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty())
        return PageRefusal{*id, "pedido inválido"};
    auto args = msg.find("args");
    // `args` is passed on whatever its JSON type.
    return PageCall{*id, cmd->get<std::string>(), args == msg.end() ? json::object() : *args};
}

std::string answer_message(const json& id, bool ok, const json& value) {
    return dump_safe(json{{"id", id}, {ok ? "ok" : "err", value}});
}

std::string event_message(const std::string& event, const json& payload) {
    return dump_safe(json{{"event", event}, {"data", payload}});
}

}  // namespace kx::platform::win32
