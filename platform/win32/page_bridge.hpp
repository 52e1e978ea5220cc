// What travels between the page and the host inside WebView2, as pure functions so that
// every refusal can be tested without a browser. The page is served under one fixed
// https origin from the program's own files; only documents of that origin may call the
// host, and the browser view never leaves it.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kx::platform::win32 {

// The origin the page lives at. The host name never resolves: every request to it is
// answered from the executable by the web-resource filter.
inline constexpr std::string_view kPageOrigin = "https://app.vorquel.local";
inline constexpr std::string_view kPageStart = "https://app.vorquel.local/index.html";
inline constexpr std::string_view kPageFilter = "https://app.vorquel.local/*";

// True when `uri` is a document of the page's origin (scheme and host compared without
// regard to case, as browsers do; nothing may follow the host but a path, query or
// fragment, so "https://app.vorquel.local.evil.example/" and user-info tricks fail).
bool is_page_uri(std::string_view uri);

// The embedded file a request for `uri` asks for ("index.html" for the root), or nothing
// when the request is not for the page's origin or names no plain relative path (".."
// segments, backslashes, percent-escapes that decode to either, NUL).
std::optional<std::string> page_path_for(std::string_view uri);

// The content type a page file is served with.
std::string page_mime_type(std::string_view path);

// One call of the page: window.chrome.webview.postMessage({id, cmd, args}).
struct PageCall {
    nlohmann::json id;  // a number or a string, sent back unchanged
    std::string cmd;
    nlohmann::json args;  // {} when missing
};
// A message that must not reach the host. With an id, the page is answered with `why`
// so that its promise does not wait forever; without one (or from a foreign document)
// nothing is sent back.
struct PageRefusal {
    std::optional<nlohmann::json> id;
    std::string why;
};

// Reads one message: `source` is the posting document's address, `message_json` the
// message as the runtime gives it (JSON text).
std::variant<PageCall, PageRefusal> read_page_message(std::string_view source, std::string_view message_json);

// The JSON texts the host posts to the page: {"id", "ok"} / {"id", "err"} for an answer,
// {"event", "data"} for an event (the page's transport reads `data`). Text that is not
// valid UTF-8 is replaced, never thrown on.
std::string answer_message(const nlohmann::json& id, bool ok, const nlohmann::json& value);
std::string event_message(const std::string& event, const nlohmann::json& payload);

}  // namespace kx::platform::win32
