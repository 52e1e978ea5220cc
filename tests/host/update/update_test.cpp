// update_check and update_install through the real host (a build that trusts the tests'
// own release key), with the update script's downloads stood in for: a newer signed
// release is found and kept, an automatic install waits while the window is on screen,
// an http installer and a file that is not the signed one start nothing, and a verified
// installer starts with its switches before the host ends.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/crypto.hpp"
#include "host_process.hpp"
#include "test_release_key.hpp"

namespace kx {
namespace {

namespace fs = std::filesystem;
using test::HostProcess;
using test::json;
using test::make_temp_dir;
using test::read_file;

std::string sign(const std::string& message) {
    test::TestReleaseKey key;
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(), key.sk);
    return base64_encode(std::string(reinterpret_cast<char*>(sig), sizeof sig));
}

void write(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << bytes;
}

// A stand-in installer: records its arguments beside itself and ends.
const std::string kInstaller = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n";

class UpdateThroughHost : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = make_temp_dir("kx-update");
        write(dir_ / "served", kInstaller);
        fs::permissions(dir_ / "served", fs::perms::owner_all);
    }
    void TearDown() override {
        host_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    HostProcess& start(std::vector<std::string> args = {}) {
        host_ = std::make_unique<HostProcess>(std::move(args), std::map<std::string, std::string>{
                                                                   {"KX_POWERSHELL", KX_UPDATE_STAND_IN},
                                                                   {"KX_TEST_UPDATE", dir_.string()}});
        return *host_;
    }

    // The manifest the release server gives, signed with the tests' key.
    void publish(const std::string& version, const std::string& url, const std::string& digest) {
        json m{{"version", version}, {"url", url}, {"sha256", digest}, {"notes", "Más rápido"}, {"date", nullptr},
               {"sig", sign(version + "\n" + url + "\n" + digest)}};
        write(dir_ / "fetch.json", json{{"ok", true}, {"body", "\xEF\xBB\xBF" + m.dump()}}.dump());
    }
    // What the download reports: the file it left and the digest it claims.
    void download_reports(const std::string& digest) {
        write(dir_ / "download.json",
              json{{"ok", true}, {"path", downloaded().string()}, {"sha256", digest}, {"bytes", 1}}.dump());
    }
    fs::path downloaded() const { return dir_ / "dl" / "VorquelMantenimiento-Setup.exe"; }
    std::vector<json> calls() const {
        std::vector<json> out;
        std::ifstream f(dir_ / "calls.log");
        for (std::string line; std::getline(f, line);) out.push_back(json::parse(line));
        return out;
    }
    int downloads() const {
        int n = 0;
        for (const auto& c : calls()) n += c.value("mode", "") == "download";
        return n;
    }

    fs::path dir_;
    std::unique_ptr<HostProcess> host_;
};

TEST_F(UpdateThroughHost, ANewerSignedReleaseIsFoundAndKept) {
    auto& host = start();
    EXPECT_EQ(host.invoke("update_install"), (json{{"err", "no hay una versión nueva para instalar"}}));
    publish("v9.0.0", "https://example.test/Setup.exe", sha256_hex(kInstaller));
    json r = host.invoke("update_check");
    EXPECT_EQ(r, (json{{"ok",
                        {{"available", true},
                         {"current", "1.0.0"},
                         {"version", "v9.0.0"},
                         {"notes", "Más rápido"},
                         {"date", nullptr}}}}));
    ASSERT_FALSE(calls().empty());
    EXPECT_EQ(calls()[0], (json{{"mode", "fetch"}, {"url", "https://127.0.0.1/latest.json"}}));
}

TEST_F(UpdateThroughHost, AnAutomaticInstallWaitsWhileTheWindowIsOnScreen) {
    auto& host = start();
    publish("9.0.0", "https://example.test/Setup.exe", sha256_hex("something else"));
    download_reports(sha256_hex("something else"));
    ASSERT_EQ(host.invoke("update_check")["ok"]["available"], true);
    EXPECT_EQ(host.invoke("update_install", {{"auto", true}}), (json{{"err", "en_uso"}}));
    EXPECT_EQ(downloads(), 0);
    // Minimised, or hidden in the notification area, nobody is looking: it proceeds (and
    // is refused here by the digest, so the host stays).
    host.invoke("win_minimize");
    EXPECT_EQ(host.invoke("update_install", {{"auto", true}})["err"],
              "el archivo descargado no coincide con el original; no se instaló");
    EXPECT_EQ(downloads(), 1);
    // A value that is not a boolean is the bridge's argument error, before anything runs.
    json bad = host.invoke("update_install", {{"auto", "sí"}});
    ASSERT_TRUE(bad.contains("err"));
    EXPECT_NE(bad["err"].get<std::string>().find("auto"), std::string::npos) << bad;
    EXPECT_EQ(downloads(), 1);
}

TEST_F(UpdateThroughHost, AnInstallerAddressThatIsNotLowerCaseHttpsIsRefused) {
    for (const char* url : {"http://example.test/Setup.exe", "HTTPS://example.test/Setup.exe"}) {
        auto& host = start();
        publish("9.0.0", url, sha256_hex(kInstaller));
        download_reports(sha256_hex(kInstaller));
        ASSERT_EQ(host.invoke("update_check")["ok"]["available"], true) << url;
        EXPECT_EQ(host.invoke("update_install"), (json{{"err", "dirección no segura"}})) << url;
        EXPECT_EQ(downloads(), 0) << url;
    }
}

TEST_F(UpdateThroughHost, AFileThatIsNotTheSignedOneIsDeletedAndNothingStarts) {
    auto& host = start();
    // The download claims the signed digest, but the file it left is another one.
    publish("9.0.0", "https://example.test/Setup.exe", sha256_hex(kInstaller + "# signed\n"));
    download_reports(sha256_hex(kInstaller + "# signed\n"));
    ASSERT_EQ(host.invoke("update_check")["ok"]["available"], true);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        EXPECT_EQ(host.invoke("update_install"),
                  (json{{"err", "el archivo descargado no coincide con el original; no se instaló"}}));
        EXPECT_EQ(downloads(), attempt) << "the pending update stays, so a second call downloads again";
        EXPECT_FALSE(fs::exists(downloaded()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    EXPECT_FALSE(fs::exists(fs::path(downloaded().string() + ".args")));
    EXPECT_TRUE(host.invoke("app_info").contains("ok")) << "the host is still running";
}

TEST_F(UpdateThroughHost, AVerifiedInstallerStartsWithItsSwitchesAndTheHostEnds) {
    for (bool automatic : {false, true}) {
        auto& host = start(automatic ? std::vector<std::string>{"--tray"} : std::vector<std::string>{});
        publish("9.0.0", "https://example.test/Setup.exe", sha256_hex(kInstaller));
        download_reports(sha256_hex(kInstaller));
        ASSERT_EQ(host.invoke("update_check")["ok"]["available"], true);
        json args = automatic ? json{{"auto", true}} : json::object();
        EXPECT_EQ(host.invoke("update_install", args), (json{{"ok", {{"ok", true}}}}));
        EXPECT_EQ(host.wait_exit(std::chrono::seconds(10)), 0);
        const fs::path record(downloaded().string() + ".args");
        for (int i = 0; i < 100 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(read_file(record), automatic ? "/S\n/RELAUNCH\n/TRAY\n" : "/S\n/RELAUNCH\n");
        fs::remove(record);
    }
}

}  // namespace
}  // namespace kx
