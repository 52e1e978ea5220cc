#include "deep_link.hpp"

#include <string_view>

#include "platform/app_identity.hpp"

namespace kx {

// Only the first argument that starts with the prefix is examined; later deep links are ignored.
// If it has no "page=", the result is an empty page, not nullopt.
std::optional<std::string> parse_deep_link(const std::vector<std::string>& args) {
    const std::string_view prefix = kDeepLinkPrefix;
    for (const auto& arg : args) {
        if (arg.size() < prefix.size() || std::string_view(arg).substr(0, prefix.size()) != prefix) continue;
        std::string page;
        size_t at = arg.find("page=");
        if (at == std::string::npos) return page;
        // The piece ends at the next "page=", as splitting the argument on it would.
        size_t end = arg.find("page=", at + 5);
        if (end == std::string::npos) end = arg.size();
        for (size_t i = at + 5; i < end; ++i) {
            char c = arg[i];
            bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            // Example: "…page=settings&x=1" yields "settings"; the page name stops at the first
            // character that is not an ASCII letter or digit.
            if (!alnum) break;
            page += c;
        }
        return page;
    }
    return std::nullopt;
}

}  // namespace kx
