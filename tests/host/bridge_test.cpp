// The real host binary through its loopback bridge: who may call, what a call may carry,
// and the commands of the script spine.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/script_library.hpp"
#include "host_process.hpp"

namespace kx {
namespace {

using test::HostProcess;
using test::make_temp_dir;
using test::read_file;
namespace fs = std::filesystem;
using json = nlohmann::json;

// A PowerShell stand-in that records every start, so a test can see that nothing ran.
struct RecordingPowerShell {
    RecordingPowerShell() : dir(make_temp_dir("kx-rec")) {
        script = dir / "powershell";
        log = dir / "starts.log";
        std::ofstream f(script);
        // The script appends one line to the log per start and prints a JSON success; the
        // owner_all permission makes it executable.
        f << "#!/bin/sh\necho started >> '" << log.string() << "'\nprintf '{\"ok\":true}'\n";
        f.close();
        fs::permissions(script, fs::perms::owner_all);
    }
    ~RecordingPowerShell() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Starts are counted as log lines; a missing log means none.
    int starts() const {
        std::string s = fs::exists(log) ? read_file(log) : "";
        return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
    }
    fs::path dir, script, log;
};

// A missing, wrong, Basic-scheme or one-character-short token gives 401. A correct token with a
// foreign origin or Host gives 403. The wrong token has the real token's length of 64, so length
// alone does not refuse it. The name localhost is refused as a Host too.
TEST(Bridge, RefusesCallsWithoutTokenFromForeignOriginsOrHosts) {
    RecordingPowerShell rec;
    HostProcess host({}, {{"KX_POWERSHELL", rec.script.string()}});
    const std::string body = R"({"cmd":"ps","args":{"name":"health"}})";
    const std::string bearer = "Bearer " + host.token();
    struct Case {
        const char* what;
        httplib::Headers headers;
        int status;
    } cases[] = {
        {"no token", {}, 401},
        {"wrong token", {{"Authorization", "Bearer " + std::string(64, '0')}}, 401},
        {"token as basic", {{"Authorization", "Basic " + host.token()}}, 401},
        {"token prefix", {{"Authorization", bearer.substr(0, bearer.size() - 1)}}, 401},
        {"foreign origin", {{"Authorization", bearer}, {"Origin", "http://example.invalid"}}, 403},
        {"origin on other port", {{"Authorization", bearer}, {"Origin", "http://127.0.0.1:1"}}, 403},
        {"foreign host", {{"Authorization", bearer}, {"Host", "evil.invalid:" + std::to_string(host.port())}}, 403},
        {"localhost name", {{"Authorization", bearer}, {"Host", "localhost:" + std::to_string(host.port())}}, 403},
    };
    for (auto& c : cases) {
        auto res = host.post_invoke(body, c.headers);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what;
    }
    // The events stream and the page follow the same rules.
    httplib::Client cli("127.0.0.1", host.port());
    EXPECT_EQ(cli.Get("/events")->status, 401);
    // A wrong token given in the query is refused as well.
    EXPECT_EQ(cli.Get("/events?token=nope")->status, 401);
    EXPECT_EQ(cli.Get("/", {{"Host", "evil.invalid"}})->status, 403);
    EXPECT_EQ(rec.starts(), 0) << "a refused request must run nothing";

    // The same call with the token and our own origin goes through.
    auto ok = host.post_invoke(body, {{"Authorization", bearer}, {"Origin", host.url()}});
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    // The host wraps the script's own JSON output under ok.
    EXPECT_EQ(json::parse(ok->body), json({{"ok", {{"ok", true}}}}));
    EXPECT_EQ(rec.starts(), 1);
}

// Bodies that are empty, not JSON, not an object, lacking a string cmd, or cut short give HTTP
// 400. Well-formed calls with a bad command or bad arguments come back as an err naming the part
// at fault. Command names are case-sensitive, name must be a string, and args must be an object.
TEST(Bridge, MalformedCallsAndArgumentsFailBeforeAnythingRuns) {
    RecordingPowerShell rec;
    HostProcess host({}, {{"KX_POWERSHELL", rec.script.string()}});
    const httplib::Headers auth = {{"Authorization", "Bearer " + host.token()}};
    for (const char* body : {"", "not json", "[]", "{\"args\":{}}", "{\"cmd\":5}", "{\"cmd\":\"ps\""}) {
        auto res = host.post_invoke(body, auth);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << body;
    }
    struct Case {
        const char* cmd;
        json args;
        const char* needle;  // part of the error message
    } cases[] = {
        {"nope", json::object(), "nope"},
        {"PS", {{"name", "health"}}, "PS"},
        {"ps", json::object(), "name"},
        {"ps", {{"name", nullptr}}, "name"},
        {"ps", {{"name", 7}}, "name"},
        {"ps_admin", {{"name", json::array()}}, "ps_admin"},
        {"ps", json("texto"), "name"},
    };
    for (auto& c : cases) {
        json r = host.invoke(c.cmd, c.args);
        ASSERT_TRUE(r.contains("err")) << c.cmd << " " << c.args;
        EXPECT_NE(r["err"].get<std::string>().find(c.needle), std::string::npos) << r;
    }
    // An unknown script name is refused for ordinary and admin runs alike, before anything starts.
    EXPECT_EQ(host.invoke("ps", {{"name", "no_existe"}}), json({{"err", "script desconocido"}}));
    EXPECT_EQ(host.invoke("ps_admin", {{"name", "no_existe"}}), json({{"err", "script desconocido"}}));
    EXPECT_EQ(rec.starts(), 0);
}

// `levels` objects nested inside each other around a number.
std::string nested_objects(int levels) {
    // For 2 levels the text is {"a":{"a":1}}.
    std::string s;
    for (int i = 0; i < levels; ++i) s += "{\"a\":";
    s += "1";
    s.append(static_cast<std::size_t>(levels), '}');
    return s;
}

// The depth limit is checked before the command is looked at. The same refusal therefore comes for
// config_set, ps, an unknown command, and text that never closes.
TEST(Bridge, ArgumentsNestedTooDeeplyAreRefusedBeforeAnythingRuns) {
    RecordingPowerShell rec;
    HostProcess host({}, {{"KX_POWERSHELL", rec.script.string()}});
    const json stored = {{"tema", "oscuro"}};
    // A document is stored first to show that the refused calls leave it unchanged.
    ASSERT_EQ(host.invoke("config_set", {{"cfg", stored}}), json({{"ok", nullptr}}));
    const httplib::Headers auth = {{"Authorization", "Bearer " + host.token()}};
    const std::string deep(200000, '[');
    struct Case {
        const char* what;
        std::string body;
    } cases[] = {
        {"config_set, arrays 200,000 deep",
         R"({"cmd":"config_set","args":{"cfg":)" + deep + std::string(200000, ']') + "}}"},
        {"config_set, objects 200,000 deep", R"({"cmd":"config_set","args":{"cfg":)" + nested_objects(200000) + "}}"},
        {"ps, 200,000 deep", R"({"cmd":"ps","args":{"name":"health","args":)" + nested_objects(200000) + "}}"},
        {"unknown command, 200,000 deep", R"({"cmd":"nope","args":)" + nested_objects(200000) + "}"},
        {"never closed", R"({"cmd":"config_set","args":{"cfg":)" + deep},
        // The call's own object is the first level: 65 is one too many.
        {"config_set, 65 levels", R"({"cmd":"config_set","args":{"cfg":)" + nested_objects(63) + "}}"},
    };
    for (auto& c : cases) {
        auto res = host.post_invoke(c.body, auth);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, 400) << c.what;
        EXPECT_EQ(json::parse(res->body),
                  json({{"err", "pedido rechazado: los argumentos tienen más de 64 niveles de anidamiento"}}))
            << c.what;
    }
    // The host is alive, the stored document is the one before, and nothing was started.
    EXPECT_EQ(host.invoke("config_get"), json({{"ok", stored}}));
    EXPECT_EQ(rec.starts(), 0);

    // Exactly at the limit, and brackets inside text, are an ordinary call.
    const json at_limit = json::parse(nested_objects(62));
    EXPECT_EQ(host.invoke("config_set", {{"cfg", at_limit}}), json({{"ok", nullptr}}));
    EXPECT_EQ(host.invoke("config_get"), json({{"ok", at_limit}}));
    // Brackets inside a string are not nesting, so 200,000 of them as text are stored normally.
    const json brackets = {{"nota", deep}};
    EXPECT_EQ(host.invoke("config_set", {{"cfg", brackets}}), json({{"ok", nullptr}}));
    EXPECT_EQ(host.invoke("config_get"), json({{"ok", brackets}}));
}

// The script sees in KX_ARGS whatever args the call carries: missing or null becomes {}, and
// anything else, even an array or a number, passes unchanged.
TEST(Bridge, ScriptsGetAnEmptyObjectForMissingOrNullArgs) {
    if (product_library().scripts.empty()) GTEST_SKIP() << "the product table holds no script yet";
    const std::string name(product_library().scripts.front().name);
    // The stand-in answers with the KX_ARGS it was started with.
    auto dir = make_temp_dir("kx-args");
    auto echo = dir / "powershell";
    {
        std::ofstream f(echo);
        // printf places KX_ARGS unquoted inside the JSON, so the answer holds the arguments as
        // parsed values.
        f << "#!/bin/sh\nprintf '{\"ok\":true,\"seen\":%s}' \"$KX_ARGS\"\n";
    }
    fs::permissions(echo, fs::perms::owner_all);
    HostProcess host({}, {{"KX_POWERSHELL", echo.string()}});
    const httplib::Headers auth = {{"Authorization", "Bearer " + host.token()}};
    const std::string call = R"({"cmd":"ps","args":{"name":")" + name + "\"";
    struct Case {
        std::string body;
        json seen;
    } cases[] = {
        {call + "}}", json::object()},
        {call + R"(,"args":null}})", json::object()},
        {call + R"(,"args":{"x":[1,null]}}})", {{"x", {1, nullptr}}}},
        {call + R"(,"args":[]}})", json::array()},
        {call + R"(,"args":0}})", 0},
    };
    for (auto& c : cases) {
        auto res = host.post_invoke(c.body, auth);
        ASSERT_TRUE(res) << c.body;
        EXPECT_EQ(json::parse(res->body), json({{"ok", {{"ok", true}, {"seen", c.seen}}}})) << c.body;
    }
    fs::remove_all(dir);
}

TEST(Bridge, ServesThePageAndAnswersTakePageOnce) {
    // A start link on the command line selects a page. take_page hands it out once and null
    // afterwards, and a path climbing out of the page root gets 404.
    HostProcess host({"--algo", "vorquel-mantenimiento:open?page=limpieza&x=1"});
    httplib::Client cli("127.0.0.1", host.port());
    auto page = cli.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<html"), std::string::npos);
    EXPECT_EQ(cli.Get("/../CMakeLists.txt")->status, 404);

    EXPECT_EQ(host.invoke("take_page"), json({{"ok", "limpieza"}}));
    EXPECT_EQ(host.invoke("take_page"), json({{"ok", nullptr}}));
}

TEST(Bridge, BridgeFileIsPrivateAndQuitEndsTheProcess) {
    HostProcess host;
    auto st = fs::status(host.data_folder() / "bridge.json");
    // No group or other permission bits may be set on the bridge file.
    EXPECT_EQ(st.permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    EXPECT_EQ(host.token().size(), 64u);
    // quit answers before the process ends with code 0.
    EXPECT_EQ(host.invoke("quit"), json({{"ok", nullptr}}));
    EXPECT_EQ(host.wait_exit(), 0);
}

// Four script calls each sleep 2 seconds. Four begins logged before any end show the runs
// overlapped. take_page answered while none had finished shows the window thread was not held up.
TEST(Bridge, ScriptCallsRunSideBySideOffTheWindowThread) {
    if (product_library().scripts.empty()) GTEST_SKIP() << "the product table holds no script yet";
    const std::string name(product_library().scripts.front().name);
    // Each start logs its beginning, waits, and logs its end: if all four begin before any
    // ends, the runs overlapped.
    auto dir = make_temp_dir("kx-slow");
    auto slow = dir / "powershell";
    auto log = dir / "runs.log";
    {
        std::ofstream f(slow);
        f << "#!/bin/sh\necho begin >> '" << log.string() << "'\nsleep 2\necho end >> '" << log.string()
          << "'\nprintf '{\"ok\":true,\"args\":%s}' \"$KX_ARGS\"\n";
    }
    fs::permissions(slow, fs::perms::owner_all);
    HostProcess host({}, {{"KX_POWERSHELL", slow.string()}});
    std::vector<json> answers(4);
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            answers[i] = host.invoke("ps", {{"name", name}, {"args", {{"i", i}}}});
            ++finished;
        });
    while (!fs::exists(log)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A quick command is served while the script runs are still going.
    EXPECT_EQ(host.invoke("take_page"), json({{"ok", nullptr}}));
    EXPECT_EQ(finished.load(), 0);
    for (auto& t : threads) t.join();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(answers[i], json({{"ok", {{"ok", true}, {"args", {{"i", i}}}}}}));
    // Any end logged before the fourth begin would change this text.
    EXPECT_EQ(read_file(log), "begin\nbegin\nbegin\nbegin\nend\nend\nend\nend\n");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kx
