/*
 * Reads script output leniently: decodes the bytes as UTF-8 with replacement, strips leading
 * byte-order marks and Unicode white space at both ends, tries the whole text as one JSON value,
 * and failing that retries from the first '{'. compact_json gives the single-line form used for
 * script arguments.
 */
#include "output_parser.hpp"

#include "text.hpp"

namespace kx {

namespace {
std::optional<json> parse_whole(const std::string& text) {
    // RFC 8259 document: nothing but white space may follow the value.
    json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}
}  // namespace

std::optional<json> parse_script_output(std::string_view bytes) {
    std::u32string text = utf8_decode_lossy(bytes);
    size_t begin = 0;
    while (begin < text.size() && text[begin] == U'\uFEFF') ++begin;
    while (begin < text.size() && is_unicode_space(text[begin])) ++begin;
    size_t end = text.size();
    while (end > begin && is_unicode_space(text[end - 1])) --end;
    std::string trimmed = utf8_encode(std::u32string_view(text).substr(begin, end - begin));
    if (auto v = parse_whole(trimmed)) return v;
    // Example: "Aviso: x\n{"ok":true}" fails whole, then parses from the brace; text after the
    // object still makes the retry fail.
    size_t brace = trimmed.find('{');
    if (brace == std::string::npos) return std::nullopt;
    return parse_whole(trimmed.substr(brace));
}

std::string compact_json(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace kx
