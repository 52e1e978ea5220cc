// The page's side of the WebView2 channel: which documents may call the host, which
// files a request may name, and how calls and answers are framed.
#include <gtest/gtest.h>

#include "platform/win32/page_bridge.hpp"

namespace {

using namespace kx::platform::win32;
using json = nlohmann::json;

// A URI counts only with the https scheme, the page's host and no port, in any letter case. A
// query or fragment may follow the host directly. The host appearing as a suffix, before an @, or
// only in the query does not count.
TEST(PageBridge, OnlyThePagesOwnOriginCounts) {
    struct Case {
        const char* uri;
        bool ours;
    } cases[] = {
        {"https://app.vorquel.local/index.html", true},
        {"https://app.vorquel.local/", true},
        {"https://app.vorquel.local", true},
        {"HTTPS://APP.VORQUEL.LOCAL/js/app.js", true},
        {"https://app.vorquel.local?x=1", true},
        {"https://app.vorquel.local#token", true},
        {"http://app.vorquel.local/index.html", false},
        {"https://app.vorquel.local.evil.example/", false},
        {"https://app.vorquel.local@evil.example/", false},
        {"https://app.vorquel.local:8443/", false},
        {"https://evil.example/?https://app.vorquel.local/", false},
        {"file:///C:/Windows/", false},
        {"about:blank", false},
        {"", false},
    };
    // Each case is checked by itself, and a failure prints its URI.
    for (const auto& c : cases) EXPECT_EQ(is_page_uri(c.uri), c.ours) << c.uri;
}

// The root maps to index.html, and the query and fragment are dropped before percent-decoding. Any
// path with a "." or ".." segment (literal or encoded), an encoded slash or backslash, an empty
// segment, a NUL, a malformed or cut escape, or another origin gets no file.
TEST(PageBridge, RequestsNameOnlyPlainEmbeddedFiles) {
    struct Case {
        const char* uri;
        std::optional<std::string> path;
    } cases[] = {
        {"https://app.vorquel.local/", "index.html"},
        {"https://app.vorquel.local", "index.html"},
        {"https://app.vorquel.local/index.html?v=2#x", "index.html"},
        {"https://app.vorquel.local/js/screens/free_space.js", "js/screens/free_space.js"},
        {"https://app.vorquel.local/a%20b.css", "a b.css"},
        {"https://app.vorquel.local/js/../index.html", std::nullopt},
        {"https://app.vorquel.local/js/%2e%2e/index.html", std::nullopt},
        {"https://app.vorquel.local/js/%2E%2E%2Fx", std::nullopt},
        {"https://app.vorquel.local/js%5c..%5cx", std::nullopt},
        {"https://app.vorquel.local//etc", std::nullopt},
        {"https://app.vorquel.local/./index.html", std::nullopt},
        {"https://app.vorquel.local/x%00.js", std::nullopt},
        {"https://app.vorquel.local/bad%zz", std::nullopt},
        {"https://app.vorquel.local/cut%2", std::nullopt},
        {"https://other.example/index.html", std::nullopt},
    };
    // The result is a std::optional, so a refusal compares equal only to std::nullopt.
    for (const auto& c : cases) EXPECT_EQ(page_path_for(c.uri), c.path) << c.uri;
}

// The type is chosen from the extension, and a name without one falls back to
// application/octet-stream.
TEST(PageBridge, FilesGoOutWithTheirType) {
    EXPECT_EQ(page_mime_type("index.html"), "text/html; charset=utf-8");
    EXPECT_EQ(page_mime_type("js/app.js"), "text/javascript; charset=utf-8");
    EXPECT_EQ(page_mime_type("style.css"), "text/css; charset=utf-8");
    EXPECT_EQ(page_mime_type("img/shield.png"), "image/png");
    EXPECT_EQ(page_mime_type("noextension"), "application/octet-stream");
}

// The first argument is the URI of the document that sent the message. The result is a PageCall or
// a PageRefusal.
TEST(PageBridge, ACallFromThePageIsReadWhole) {
    auto msg = read_page_message("https://app.vorquel.local/index.html",
                                 R"({"id":7,"cmd":"ps","args":{"name":"junk_scan","args":null}})");
    ASSERT_TRUE(std::holds_alternative<PageCall>(msg));
    const auto& call = std::get<PageCall>(msg);
    // The id is kept as the JSON the page sent, number or string, so the answer can echo it.
    EXPECT_EQ(call.id, 7);
    EXPECT_EQ(call.cmd, "ps");
    EXPECT_EQ(call.args, json::parse(R"({"name":"junk_scan","args":null})"));

    // The page leaves `args` out when it has none (undefined is not JSON).
    auto bare = read_page_message("https://app.vorquel.local/", R"({"id":"a1","cmd":"take_page"})");
    ASSERT_TRUE(std::holds_alternative<PageCall>(bare));
    // A missing args field becomes an empty object, so the host never sees null where an object is
    // expected.
    EXPECT_EQ(std::get<PageCall>(bare).args, json::object());
    EXPECT_EQ(std::get<PageCall>(bare).id, "a1");
}

// The id is kept only for an integer or string id from the page's own origin. A missing, null,
// object or fractional id, another origin, or unparseable text gives a refusal with nothing to
// answer. A good id with a missing, non-string or empty cmd is answered.
TEST(PageBridge, MessagesThatMustNotReachTheHost) {
    struct Case {
        const char* source;
        const char* message;
        bool answered;  // the page gets an error back (it sent an id)
    } cases[] = {
        {"https://evil.example/", R"({"id":1,"cmd":"quit","args":{}})", false},
        {"", R"({"id":1,"cmd":"quit"})", false},
        {"https://app.vorquel.local/", "not json", false},
        {"https://app.vorquel.local/", R"("just a string")", false},
        {"https://app.vorquel.local/", R"([1,2,3])", false},
        {"https://app.vorquel.local/", R"({"cmd":"quit"})", false},
        {"https://app.vorquel.local/", R"({"id":null,"cmd":"quit"})", false},
        {"https://app.vorquel.local/", R"({"id":{"x":1},"cmd":"quit"})", false},
        {"https://app.vorquel.local/", R"({"id":1.5,"cmd":"quit"})", false},
        {"https://app.vorquel.local/", R"({"id":3})", true},
        {"https://app.vorquel.local/", R"({"id":3,"cmd":42})", true},
        {"https://app.vorquel.local/", R"({"id":3,"cmd":""})", true},
        {"https://app.vorquel.local/", "{\"id\":3,\"cmd\":\"ps\",\"args\":", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.message);
        auto msg = read_page_message(c.source, c.message);
        ASSERT_TRUE(std::holds_alternative<PageRefusal>(msg));
        const auto& r = std::get<PageRefusal>(msg);
        // The refusal carries an id exactly when the page is to get an error back.
        EXPECT_EQ(r.id.has_value(), c.answered);
        EXPECT_FALSE(r.why.empty());
    }
}

// For example, nested_arrays(3) gives "[[[]]]".
std::string nested_arrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// The outer object is level 1, args is level 2, and each array adds one. So 62 arrays reach 64 and
// pass, while 63 reach 65 and are refused.
TEST(PageBridge, CallsNestedTooDeeplyAreRefusedWithTheirId) {
    const std::string page = "https://app.vorquel.local/";
    // 200,000 levels would overflow the 1 MiB stack of a Windows thread at the first copy;
    // the call's own object is level one, so 65 is the first level refused.
    for (std::size_t levels : {std::size_t{200000}, std::size_t{63}}) {
        SCOPED_TRACE(levels);
        // The payload is built as text, so the nesting is met by the parser and not by a copy of a
        // built value.
        auto msg = read_page_message(page, R"({"id":9,"cmd":"config_set","args":{"cfg":)" + nested_arrays(levels) + "}}");
        ASSERT_TRUE(std::holds_alternative<PageRefusal>(msg));
        const auto& r = std::get<PageRefusal>(msg);
        // The id survives the refusal, so the page's pending call gets an error instead of waiting
        // forever.
        EXPECT_EQ(r.id, json(9));
        EXPECT_EQ(r.why, "pedido rechazado: los argumentos tienen más de 64 niveles de anidamiento");
    }
    // Sixty-four levels, and brackets inside text, reach the host whole.
    auto at_limit = read_page_message(page, R"({"id":9,"cmd":"config_set","args":{"cfg":)" + nested_arrays(62) + "}}");
    // Sixty-two arrays put the deepest one exactly at level 64.
    ASSERT_TRUE(std::holds_alternative<PageCall>(at_limit));
    EXPECT_EQ(std::get<PageCall>(at_limit).args["cfg"], json::parse(nested_arrays(62)));
    // The brackets here sit inside a string, so the depth limit must skip string contents and
    // count only structure.
    auto text = read_page_message(page, R"({"id":9,"cmd":"config_set","args":{"cfg":")" + std::string(200000, '[') + "\"}}");
    ASSERT_TRUE(std::holds_alternative<PageCall>(text));
    EXPECT_EQ(std::get<PageCall>(text).args["cfg"], std::string(200000, '['));
}

// answer_message puts the value under "ok" when the second argument is true and under "err"
// otherwise. event_message pairs a name with "data".
TEST(PageBridge, AnswersAndEventsAreTheJsonThePageReads) {
    EXPECT_EQ(json::parse(answer_message(4, true, json{{"a", 1}})), json::parse(R"({"id":4,"ok":{"a":1}})"));
    EXPECT_EQ(json::parse(answer_message("x", false, "script desconocido")),
              json::parse(R"({"id":"x","err":"script desconocido"})"));
    EXPECT_EQ(json::parse(answer_message(5, true, nullptr)), json::parse(R"({"id":5,"ok":null})"));
    EXPECT_EQ(json::parse(event_message("open-page", "limpieza")),
              json::parse(R"({"event":"open-page","data":"limpieza"})"));
    // Bytes that are not UTF-8 (a path from the system) are replaced, not thrown on.
    auto text = answer_message(6, true, std::string("C:\\caf\xE9"));
    auto back = json::parse(text);
    EXPECT_EQ(back["id"], 6);
    // The lone 0xE9 byte is not valid UTF-8. The answer must still serialize, and only the ASCII
    // prefix is checked because the replacement text is not fixed here.
    EXPECT_NE(back["ok"].get<std::string>().find("C:\\caf"), std::string::npos);
}

}  // namespace
