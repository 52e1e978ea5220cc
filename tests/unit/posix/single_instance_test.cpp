// The Linux single-instance facility: a second claim hands its request to the first and
// comes back HandedOver; malformed requests are dropped without harming the owner.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/platform.hpp"
#include "platform/single_instance.hpp"
#include "scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kx::platform;

class SingleInstance : public ::testing::Test {
protected:
    // Point LOCALAPPDATA at the scratch folder so the claim, and the socket the second test builds
    // from data_folder(), live there and not in the real profile.
    void SetUp() override { env_.set("LOCALAPPDATA", kx::test::text(root_.path())); }
    // Runs as the owner's launch callback; the mutex lets the callback and the test's received()
    // touch got_ without racing.
    void on_launch(LaunchRequest r) {
        std::lock_guard lock(mu_);
        got_.push_back(std::move(r));
        cv_.notify_all();
    }
    // Returns a copy taken under the lock, so the caller checks a fixed snapshot.
    std::vector<LaunchRequest> received() {
        std::lock_guard lock(mu_);
        return got_;
    }
    kx::test::ScratchFolder root_{"kx-instance"};
    kx::test::ScopedEnv env_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<LaunchRequest> got_;
};

TEST_F(SingleInstance, LaterLaunchesAreHandedToTheOwner) {
    // The owner's callback routes every handed-over request into got_; holding the unique_ptr
    // variant is what keeps "test.key" claimed.
    auto first = claim_single_instance("test.key", {{"--tray"}, "/"}, [this](LaunchRequest r) { on_launch(std::move(r)); });
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<InstanceClaim>>(first));

    // Non-ASCII text and a colon-bearing argument check that arguments and cwd reach the owner
    // byte for byte.
    LaunchRequest second{{"vorquel-mantenimiento:open?page=salud", "ñ ü"}, "/home/ana/Escritorio"};
    // This claimant must not become the owner, so its callback fails the test if it is ever
    // called.
    auto r = claim_single_instance("test.key", second, [](LaunchRequest) { ADD_FAILURE() << "not the owner"; });
    ASSERT_TRUE(std::holds_alternative<HandedOver>(r));
    // HandedOver comes back only after the owner took the request.
    auto got = received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].args, second.args);
    EXPECT_EQ(got[0].cwd, second.cwd);

    // Another key is another instance.
    auto other = claim_single_instance("other.key", {{}, "/"}, [](LaunchRequest) {});
    EXPECT_TRUE(std::holds_alternative<std::unique_ptr<InstanceClaim>>(other));

    // Once the owner is gone the key is free again.
    first = HandedOver{};
    auto again = claim_single_instance("test.key", {{}, "/"}, [](LaunchRequest) {});
    EXPECT_TRUE(std::holds_alternative<std::unique_ptr<InstanceClaim>>(again));
}

TEST_F(SingleInstance, MalformedRequestsAreDroppedUnseen) {
    auto first = claim_single_instance("test.key", {{}, "/"}, [this](LaunchRequest r) { on_launch(std::move(r)); });
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<InstanceClaim>>(first));
    // The test connects to the owner's socket directly and writes raw bytes, bypassing the client
    // side of claim_single_instance.
    const fs::path sock = data_folder() / "test.key.sock";
    // Five bad payloads: not JSON, a non-string argument, no cwd, a byte that cannot be UTF-8, and
    // a cwd of 2 << 20 = 2,097,152 bytes.
    for (std::string bad : {std::string("not json"), std::string(R"({"args": [1], "cwd": "/"})"),
                            std::string(R"({"args": ["a"]})"), std::string("{\"args\": [\"\xff\"], \"cwd\": \"/\"}"),
                            std::string(R"({"args": ["x"], "cwd": ")") + std::string(2 << 20, 'a') + "\"}"}) {
        int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // addr is zeroed, and copying at most sizeof sun_path - 1 bytes keeps the final
        // terminator.
        std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
        ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        size_t off = 0;
        while (off < bad.size()) {
            // Loop over partial sends; MSG_NOSIGNAL turns a closed peer into an error return
            // instead of SIGPIPE, and the loop then stops.
            ssize_t n = ::send(s, bad.data() + off, bad.size() - off, MSG_NOSIGNAL);
            if (n <= 0) break;
            off += static_cast<size_t>(n);
        }
        ::shutdown(s, SHUT_WR);
        char ack[4];
        // recv of 0 (closed) or -1 both mean no acknowledgement bytes came back.
        EXPECT_LE(::recv(s, ack, sizeof ack, 0), 0) << "no acknowledgement for a dropped request";
        ::close(s);
    }
    EXPECT_TRUE(received().empty());
    // The owner still serves a well-formed launch.
    auto r = claim_single_instance("test.key", {{"x"}, "/"}, [](LaunchRequest) {});
    EXPECT_TRUE(std::holds_alternative<HandedOver>(r));
    EXPECT_EQ(received().size(), 1u);
}

}  // namespace
