// The settings file: its exact bytes, lenient loading, saves that never leave a torn
// file, and the sealed ID digits.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/settings_store.hpp"
#include "platform/files.hpp"
#include "platform/platform.hpp"
#include "scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using kx::json;

using kx::test::slurp;
using kx::test::spit;

// A private data folder: LOCALAPPDATA points into a fresh temporary folder, as on a
// machine where the program never ran.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        env_.set("LOCALAPPDATA", kx::test::text(root_.path()));
        folder_ = kx::platform::data_folder();
    }
    kx::test::ScratchFolder root_{"kx-settings"};
    kx::test::ScopedEnv env_;
    fs::path folder_;
};

TEST_F(SettingsStore, KeysSortedAtEveryLevelWithTwoSpaceIndentAndNoFinalNewline) {
    // Keys arrive as b then a, and inside a as d then c.
    json doc = json::parse(R"({"b": [1, {"z": true, "y": null}, []], "a": {"d": "ñandú €", "c": {}}})");
    ASSERT_FALSE(kx::save_settings(folder_, doc));
    EXPECT_EQ(slurp(folder_ / "config.json"),
              "{\n"
              "  \"a\": {\n"
              "    \"c\": {},\n"
              "    \"d\": \"ñandú €\"\n"
              "  },\n"
              "  \"b\": [\n"
              "    1,\n"
              "    {\n"
              "      \"y\": null,\n"
              "      \"z\": true\n"
              "    },\n"
              "    []\n"
              "  ]\n"
              "}");
    EXPECT_FALSE(fs::exists(folder_ / "config.json.tmp"));
}

TEST_F(SettingsStore, NumbersKeepTheirFormAndReadBackUnchanged) {
    struct Case {
        const char* in;
        const char* stored;
    } cases[] = {
        {"5", "5"},          {"-7", "-7"},       {"18446744073709551615", "18446744073709551615"},
        {"0.1", "0.1"},      {"1.5", "1.5"},     {"1e300", "1e+300"},
        {"2.5e-7", "2.5e-07"}, {"1746000000123", "1746000000123"}, {"0.30000000000000004", "0.30000000000000004"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        json doc = {{"n", json::parse(c.in)}};
        ASSERT_FALSE(kx::save_settings(folder_, doc));
        EXPECT_EQ(slurp(folder_ / "config.json"), std::string("{\n  \"n\": ") + c.stored + "\n}");
        EXPECT_EQ(kx::load_settings(folder_), doc);
    }
}

TEST_F(SettingsStore, LoadingIsLenient) {
    struct Case {
        const char* name;
        std::string bytes;
        json expected;
    } cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF{\"theme\": \"dark\"}", {{"theme", "dark"}}},
        {"stray text before the object", "garbage\r\n{\"mode\": \"publico\"}  \n", {{"mode", "publico"}}},
        {"an array stays an array", "[1, 2]", json::array({1, 2})},
        {"cut in the middle", "{\"theme\": \"dark\", \"stats\": {\"clean", json::object()},
        {"empty file", "", json::object()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        spit(folder_ / "config.json", c.bytes);
        EXPECT_EQ(kx::load_settings(folder_), c.expected);
    }
    fs::remove(folder_ / "config.json");
    EXPECT_EQ(kx::load_settings(folder_), json::object()) << "no file";
}

TEST_F(SettingsStore, FailedSaveLeavesThePreviousFile) {
    ASSERT_FALSE(kx::save_settings(folder_, {{"theme", "dark"}}));
    const std::string before = slurp(folder_ / "config.json");
    // A folder where the temporary file goes makes the first write fail.
    fs::create_directory(folder_ / "config.json.tmp");
    auto err = kx::save_settings(folder_, {{"theme", "light"}});
    ASSERT_TRUE(err);
    EXPECT_NE(err->find("(os error "), std::string::npos) << *err;
    EXPECT_EQ(slurp(folder_ / "config.json"), before);
    fs::remove(folder_ / "config.json.tmp");

    // The replace fails too when config.json is a non-empty folder: the new text stays
    // in the temporary file and nothing else changes.
    fs::remove(folder_ / "config.json");
    fs::create_directories(folder_ / "config.json" / "x");
    err = kx::save_settings(folder_, {{"theme", "light"}});
    ASSERT_TRUE(err);
    EXPECT_TRUE(fs::is_directory(folder_ / "config.json"));
    EXPECT_EQ(json::parse(slurp(folder_ / "config.json.tmp")), json({{"theme", "light"}}));
}

// The power watcher reads config.json while the page saves: it must only ever see a
// whole document, the old one or the new one, and its reads must not make a save fail
// (on Windows a reader that keeps others from deleting the file blocks the replacing
// move, and is refused while the move runs).
TEST_F(SettingsStore, ReaderDuringSavesSeesOnlyWholeDocuments) {
    auto doc = [](int n) {
        json d = {{"n", n}};
        for (int i = 0; i < 1500; ++i) d["bootHistory"].push_back({{"at", 1746000000000 + i}, {"sec", n}});
        return d;
    };
    ASSERT_FALSE(kx::save_settings(folder_, doc(0)));
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, bad{0};
    std::thread reader([&] {
        while (!done) {
            auto bytes = kx::platform::read_file_shared(folder_ / "config.json");
            json got = json::parse(bytes.value_or(""), nullptr, false);
            if (got.is_discarded() || !got.contains("n") || got != doc(got["n"].get<int>())) ++bad;
            ++reads;
        }
    });
    for (int i = 1; i <= 150; ++i) ASSERT_FALSE(kx::save_settings(folder_, doc(i)));
    done = true;
    reader.join();
    EXPECT_EQ(bad, 0) << "of " << reads << " reads";
    EXPECT_GT(reads, 10);
}

TEST_F(SettingsStore, IdDigitsAreSealedOnDiskAndOpenedForThePage) {
    json doc = {{"dni4", "4821"}, {"vinculo", "provisorio"}, {"order", "99123"}};
    ASSERT_FALSE(kx::save_settings(folder_, doc));
    const std::string stored = slurp(folder_ / "config.json");
    EXPECT_EQ(stored.find("4821"), std::string::npos) << stored;
    json on_disk = json::parse(stored);
    ASSERT_TRUE(on_disk["dni4"].is_object());
    EXPECT_TRUE(on_disk["dni4"]["sealed"].is_string());
    EXPECT_EQ(kx::load_settings(folder_), doc);

    // Two saves of the same digits differ (fresh nonce), and null stays null.
    ASSERT_FALSE(kx::save_settings(folder_, doc));
    EXPECT_NE(slurp(folder_ / "config.json"), stored);
    ASSERT_FALSE(kx::save_settings(folder_, {{"dni4", nullptr}}));
    EXPECT_EQ(kx::load_settings(folder_), json({{"dni4", nullptr}}));
}

TEST_F(SettingsStore, AlteredSealGivesNull) {
    ASSERT_FALSE(kx::save_settings(folder_, {{"dni4", "4821"}}));
    json on_disk = json::parse(slurp(folder_ / "config.json"));
    std::string sealed = on_disk["dni4"]["sealed"];
    sealed[10] = sealed[10] == 'A' ? 'B' : 'A';
    on_disk["dni4"]["sealed"] = sealed;
    spit(folder_ / "config.json", on_disk.dump());
    EXPECT_EQ(kx::load_settings(folder_), json({{"dni4", nullptr}}));
}

TEST(SettingsFields, HostReadsOnlyTheExactValues) {
    struct Case {
        const char* doc;
        bool optimizado, auto_perf, adblock_on;
        std::optional<std::string> scheme;
    } cases[] = {
        {"{}", false, true, false, std::nullopt},
        {"[]", false, true, false, std::nullopt},
        {R"({"optimizado": true, "autoPerf": false})", true, false, false, std::nullopt},
        {R"({"optimizado": "true", "autoPerf": null})", false, true, false, std::nullopt},
        {R"({"optimizado": 1, "autoPerf": "false"})", false, true, false, std::nullopt},
        {R"({"optBackup": {"powerScheme": "abc"}, "adblock": {"on": true}})", false, true, true, "abc"},
        {R"({"optBackup": {"powerScheme": 5}, "adblock": {"on": "yes"}})", false, true, false, std::nullopt},
        {R"({"optBackup": [{"powerScheme": "x"}], "adblock": [true]})", false, true, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        json d = json::parse(c.doc);
        EXPECT_EQ(kx::settings_flag_true(d, "optimizado"), c.optimizado);
        EXPECT_EQ(kx::settings_auto_perf(d), c.auto_perf);
        json adblock = d.is_object() && d.contains("adblock") ? d["adblock"] : json(nullptr);
        EXPECT_EQ(kx::settings_flag_true(adblock, "on"), c.adblock_on);
        EXPECT_EQ(kx::settings_power_scheme(d), c.scheme);
    }
}

}  // namespace
