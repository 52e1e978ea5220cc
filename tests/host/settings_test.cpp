// config_get / config_set through the real host, including saves cut short by kill -9.
#include <gtest/gtest.h>

#include <atomic>
#include <random>

#include "host_process.hpp"

namespace {

using kx::test::HostProcess;
using kx::test::json;
namespace fs = std::filesystem;

TEST(HostSettings, RoundTripThroughTheBridge) {
    HostProcess host;
    EXPECT_EQ(host.invoke("config_get"), json({{"ok", json::object()}})) << "no file yet";
    EXPECT_FALSE(fs::exists(host.data_folder() / "config.json"));

    json doc = {{"theme", "light"}, {"dni4", "0042"}, {"stats", {{"freedBytes", 123456789012}}}};
    EXPECT_EQ(host.invoke("config_set", {{"cfg", doc}}), json({{"ok", nullptr}}));
    EXPECT_EQ(host.invoke("config_get"), json({{"ok", doc}}));
    std::string stored = kx::test::read_file(host.data_folder() / "config.json");
    EXPECT_EQ(stored.find("0042"), std::string::npos) << "the ID digits are sealed on disk";
    EXPECT_EQ(stored.substr(0, 4), "{\n  ");

    json missing = host.invoke("config_set", json::object());
    ASSERT_TRUE(missing.contains("err"));
    EXPECT_NE(missing["err"].get<std::string>().find("config_set"), std::string::npos);
    EXPECT_NE(missing["err"].get<std::string>().find("cfg"), std::string::npos);
    EXPECT_EQ(host.invoke("config_get"), json({{"ok", doc}})) << "a refused call changes nothing";
}

// When the ID digits cannot be sealed (here: a spoiled key file of the stand-in's seal),
// config_set fails with a Spanish message and the stored document stays as it was;
// it neither answers null nor stores the digits as null.
TEST(HostSettings, SealFailureIsReportedAndKeepsThePreviousDocument) {
    HostProcess host;
    const json before = {{"theme", "dark"}, {"dni4", "0042"}, {"vinculo", "provisorio"}};
    ASSERT_EQ(host.invoke("config_set", {{"cfg", before}}), json({{"ok", nullptr}}));
    const std::string stored = kx::test::read_file(host.data_folder() / "config.json");
    fs::path key = host.data_folder() / "user-secret.key";
    ASSERT_TRUE(fs::exists(key));
    fs::remove(key);
    std::ofstream(key) << "not a key";

    json r = host.invoke("config_set", {{"cfg", {{"theme", "light"}, {"dni4", "1234"}, {"vinculo", "provisorio"}}}});
    ASSERT_TRUE(r.contains("err")) << r;
    EXPECT_EQ(r["err"], "no se pudieron proteger los cuatro dígitos del DNI; la configuración no se guardó");
    EXPECT_EQ(kx::test::read_file(host.data_folder() / "config.json"), stored) << "the previous file stays";
}

// Kill the host at random moments while the page saves as fast as it can: config.json is
// always one of the complete documents, never empty or torn.
TEST(HostSettings, KillDuringSavesNeverLeavesATornFile) {
    fs::path root = kx::test::make_temp_dir();
    fs::path config = root / "ar.com.vorquel.mantenimiento" / "config.json";
    auto make_doc = [](int n) {
        json d = {{"theme", n % 2 ? "dark" : "light"}, {"n", n}};
        for (int i = 0; i < 2000; ++i) d["history"].push_back({{"at", 1746000000000 + i}, {"sec", i % 90}, {"tag", "ñ"}});
        return d;
    };
    std::mt19937 rng(12345);
    int saved_total = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::atomic<int> completed{0};
        std::thread saver;
        // The killed host leaves its bridge.json behind; the next one must be waited for.
        fs::remove(config.parent_path() / "bridge.json");
        {
            HostProcess host({}, {}, root);
            std::string port = std::to_string(host.port()), token = host.token();
            ASSERT_EQ(host.invoke("config_set", {{"cfg", make_doc(round * 1000)}}), json({{"ok", nullptr}}));
            saver = std::thread([&, port, token, round] {
                httplib::Client cli("127.0.0.1", std::stoi(port));
                cli.set_read_timeout(std::chrono::seconds(5));
                for (int i = 1; i < 100000; ++i) {
                    json body = {{"cmd", "config_set"}, {"args", {{"cfg", make_doc(round * 1000 + i)}}}};
                    auto res = cli.Post("/invoke", {{"Authorization", "Bearer " + token}}, body.dump(), "application/json");
                    if (!res || res->status != 200) return;
                    completed = i;
                }
            });
            // Once saves are flowing, kill at a random moment among them.
            for (int i = 0; i < 1000 && completed == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 150)(rng)));
        }  // SIGKILL, mid-save most of the time
        saver.join();
        saved_total += completed;
        std::string text = kx::test::read_file(config);
        ASSERT_FALSE(text.empty());
        json got = json::parse(text, nullptr, false);
        ASSERT_FALSE(got.is_discarded()) << "torn file of " << text.size() << " bytes";
        int n = got["n"];
        EXPECT_GE(n, round * 1000);
        EXPECT_LE(n, round * 1000 + completed + 1) << "at most the save in flight landed";
        EXPECT_EQ(got, make_doc(n));
    }
    EXPECT_GE(saved_total, 20) << "the saves ran while the host was killed";
    fs::remove_all(root);
}

}  // namespace
