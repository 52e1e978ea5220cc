// The loopback bridge against clients that are not the page: any program on the machine
// can connect, send huge or compressed bodies without the token, or hold connections open
// and trickle. The host must judge each request from its headers, keep its memory, and
// go on answering the page at once.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <future>
#include <thread>

#include "engine/script_library.hpp"
#include "host_process.hpp"

namespace kx {
namespace {

using test::HostProcess;
using test::make_temp_dir;
namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

constexpr std::size_t kMiB = 1u << 20;
// The largest body the bridge takes: room for the share card as a base64 PNG.
constexpr std::size_t kMaxBody = 16 * kMiB;

// A plain TCP connection, so a test decides exactly which bytes are sent and when.
class Raw {
public:
    explicit Raw(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("cannot connect to the host");
    }
    ~Raw() { ::close(fd_); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    // Sends what it can; false once the peer has closed the connection.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
            sent_ += static_cast<std::size_t>(n);
        }
        return true;
    }
    std::size_t sent() const { return sent_; }

    // Everything the host sends until it closes the connection or `limit` passes.
    std::string read_all(std::chrono::milliseconds limit = 20s) {
        std::string got;
        auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buf[4096];
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                closed_ = true;
                break;
            }
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
    bool closed_by_host() const { return closed_; }

private:
    int fd_;
    std::size_t sent_ = 0;
    bool closed_ = false;
};

int status_of(const std::string& response) {
    if (response.rfind("HTTP/1.1 ", 0) != 0) return -1;
    return std::stoi(response.substr(9, 3));
}

std::string body_of(const std::string& response) {
    auto at = response.find("\r\n\r\n");
    return at == std::string::npos ? "" : response.substr(at + 4);
}

// Peak resident memory of a process, in bytes (kernel's VmHWM).
std::size_t peak_resident(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    throw std::runtime_error("no VmHWM for the host");
}

std::string headers_for(const HostProcess& host, const std::string& request_line, const std::string& extra) {
    return request_line + "\r\nHost: 127.0.0.1:" + std::to_string(host.port()) + "\r\n" + extra + "\r\n";
}

std::string gzip_of_zeros(std::size_t size) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("zlib");
    std::string zeros(kMiB, '\0'), out;
    char buf[64 * 1024];
    for (std::size_t done = 0; done <= size; done += zeros.size()) {
        bool last = done + zeros.size() > size;
        z.next_in = reinterpret_cast<Bytef*>(zeros.data());
        z.avail_in = last ? 0 : static_cast<uInt>(zeros.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buf, sizeof buf - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// A client with the page's patience for one quick call: it must be answered within the
// limit, which is generous; a host that stalls does not answer at all until the slow
// clients let go.
json quick_call(const HostProcess& host, const std::string& cmd, std::chrono::seconds limit = 15s) {
    httplib::Client cli("127.0.0.1", host.port());
    cli.set_connection_timeout(limit);
    cli.set_read_timeout(limit);
    cli.set_write_timeout(limit);
    auto res = cli.Post("/invoke", {{"Authorization", "Bearer " + host.token()}}, json{{"cmd", cmd}}.dump(),
                        "application/json");
    if (!res) return json{{"transport", httplib::to_string(res.error())}};
    return json::parse(res->body, nullptr, false);
}

TEST(LoopbackLimits, RefusalsComeFromTheHeadersAlone) {
    HostProcess host;
    const std::string bearer = "Authorization: Bearer " + host.token() + "\r\n";
    const std::string fifty_mb = "Content-Length: " + std::to_string(50 * kMiB) + "\r\n";
    struct Case {
        const char* what;
        std::string request_line;
        std::string headers;
        int status;
    } cases[] = {
        {"no token, 50 MB announced", "POST /invoke HTTP/1.1", fifty_mb, 401},
        {"no token, elsewhere", "POST /anything HTTP/1.1", fifty_mb, 401},
        {"no token, page path with a method that sends", "PUT /index.html HTTP/1.1", fifty_mb, 401},
        {"wrong token", "POST /invoke HTTP/1.1", "Authorization: Bearer " + std::string(64, '0') + "\r\n" + fifty_mb, 401},
        {"foreign origin, with token", "POST /invoke HTTP/1.1", bearer + "Origin: http://example.invalid\r\n" + fifty_mb, 403},
        {"token, 50 MB", "POST /invoke HTTP/1.1", bearer + fifty_mb, 413},
        {"token, one byte over the limit", "POST /invoke HTTP/1.1",
         bearer + "Content-Length: " + std::to_string(kMaxBody + 1) + "\r\n", 413},
        {"token, gzip", "POST /invoke HTTP/1.1", bearer + "Content-Encoding: gzip\r\nContent-Length: 100\r\n", 415},
        {"token, brotli", "POST /invoke HTTP/1.1", bearer + "Content-Encoding: br\r\nContent-Length: 100\r\n", 415},
        {"token, deflate", "POST /model HTTP/1.1", bearer + "Content-Encoding: deflate\r\nContent-Length: 100\r\n", 415},
        {"token, chunked", "POST /invoke HTTP/1.1", bearer + "Transfer-Encoding: chunked\r\n", 411},
        {"token, no length", "POST /invoke HTTP/1.1", bearer, 411},
        {"no token, asks to continue", "POST /invoke HTTP/1.1", "Expect: 100-continue\r\n" + fifty_mb, 401},
        {"token, asks to continue with 50 MB", "POST /invoke HTTP/1.1", bearer + "Expect: 100-continue\r\n" + fifty_mb, 413},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Raw conn(host.port());
        // Only the headers go out: the answer can come only from them.
        ASSERT_TRUE(conn.send(headers_for(host, c.request_line, c.headers)));
        std::string response = conn.read_all();
        EXPECT_EQ(status_of(response), c.status) << response;
        json err = json::parse(body_of(response), nullptr, false);
        EXPECT_TRUE(err.is_object() && err.contains("err") && err["err"].is_string()) << response;
        // And the connection ends: the rest of the body is never read.
        EXPECT_TRUE(conn.closed_by_host());
    }
    // The host serves the page as before.
    EXPECT_EQ(host.invoke("take_page"), json({{"ok", nullptr}}));
}

TEST(LoopbackLimits, TheLargestBodyThePageMaySendIsServed) {
    HostProcess host;
    // take_page ignores its arguments: a body of exactly the limit is read and answered.
    std::string head = R"({"cmd":"take_page","args":{"pad":")";
    std::string tail = R"("}})";
    std::string body = head + std::string(kMaxBody - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(body.size(), kMaxBody);
    auto res = host.post_invoke(body, {{"Authorization", "Bearer " + host.token()}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(json::parse(res->body), json({{"ok", nullptr}}));
}

TEST(LoopbackLimits, LargeBodiesWithoutTheTokenLeaveTheHostsMemoryAlone) {
    HostProcess host;
    ASSERT_EQ(host.invoke("take_page"), json({{"ok", nullptr}}));
    const std::size_t before = peak_resident(host.pid());
    const std::size_t announced = 50 * kMiB;
    std::vector<std::size_t> sent(8);
    std::vector<std::thread> clients;
    for (std::size_t i = 0; i < sent.size(); ++i)
        clients.emplace_back([&, i] {
            Raw conn(host.port());
            if (!conn.send(headers_for(host, "POST /invoke HTTP/1.1", "Content-Length: " + std::to_string(announced) + "\r\n")))
                return;
            std::string chunk(256 * 1024, '{');
            for (std::size_t n = 0; n < announced && conn.send(chunk); n += chunk.size()) {
            }
            conn.read_all(5s);
            sent[i] = conn.sent();
        });
    for (auto& t : clients) t.join();
    // Eight bodies of 50 MB are 400 MB; none of it may be kept. The bound leaves room for
    // the threads and buffers the connections themselves need.
    const std::size_t growth = peak_resident(host.pid()) - before;
    EXPECT_LT(growth, 32 * kMiB) << "the host grew by " << growth / kMiB << " MiB";
    for (std::size_t s : sent) EXPECT_LT(s, announced) << "a refused body was read to its end";
    EXPECT_EQ(host.invoke("take_page"), json({{"ok", nullptr}}));
}

TEST(LoopbackLimits, ACompressedBodyIsNeverInflated) {
    HostProcess host;
    ASSERT_EQ(host.invoke("take_page"), json({{"ok", nullptr}}));
    const std::size_t before = peak_resident(host.pid());
    // 256 KB that inflate to 256 MiB, sent whole with the token: the encoding alone refuses it.
    const std::string bomb = gzip_of_zeros(256 * kMiB);
    ASSERT_LT(bomb.size(), kMiB);
    Raw conn(host.port());
    ASSERT_TRUE(conn.send(headers_for(host, "POST /invoke HTTP/1.1",
                                      "Authorization: Bearer " + host.token() +
                                          "\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) +
                                          "\r\n")));
    std::string response = conn.read_all();
    conn.send(bomb);
    EXPECT_EQ(status_of(response), 415) << response;
    const std::size_t growth = peak_resident(host.pid()) - before;
    EXPECT_LT(growth, 32 * kMiB) << "the host grew by " << growth / kMiB << " MiB";

    // The same bomb sent at once, without waiting for an answer, inflates nothing either.
    httplib::Client cli("127.0.0.1", host.port());
    cli.Post("/invoke", {{"Authorization", "Bearer " + host.token()}, {"Content-Encoding", "gzip"}}, bomb,
             "application/json");
    EXPECT_EQ(host.invoke("take_page"), json({{"ok", nullptr}}));
    const std::size_t after_both = peak_resident(host.pid()) - before;
    EXPECT_LT(after_both, 32 * kMiB) << "the host grew by " << after_both / kMiB << " MiB";
}

TEST(LoopbackLimits, AHeadWithoutEndIsCutOff) {
    HostProcess host;
    ASSERT_EQ(host.invoke("take_page"), json({{"ok", nullptr}}));
    const std::size_t before = peak_resident(host.pid());
    // Header lines without end, as fast as the host takes them: 100 MB if it kept them all.
    {
        Raw conn(host.port());
        const std::size_t total = 100 * kMiB;
        const std::string line = "X-Pad: " + std::string(1000, 'a') + "\r\n";
        bool open = conn.send("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(host.port()) + "\r\n");
        while (open && conn.sent() < total) open = conn.send(line);
        EXPECT_LT(conn.sent(), total) << "the host read a head of 100 MB";
    }
    const std::size_t growth = peak_resident(host.pid()) - before;
    EXPECT_LT(growth, 32 * kMiB) << "the host grew by " << growth / kMiB << " MiB";

    // A head that trickles a byte at a time is cut off too, however long it would go on.
    Raw slow(host.port());
    const std::string start = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(host.port()) + "\r\nX-Slow: ";
    bool open = slow.send(start);
    auto give_up = std::chrono::steady_clock::now() + 60s;
    while (open && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(100ms);
        open = slow.send("a");
    }
    EXPECT_FALSE(open) << "the host still reads a head after a minute";
    EXPECT_EQ(host.invoke("take_page"), json({{"ok", nullptr}}));
}

TEST(LoopbackLimits, IdleAndTricklingClientsDoNotHoldUpThePage) {
    HostProcess host;
    std::vector<std::unique_ptr<Raw>> idle;
    for (int i = 0; i < 70; ++i) idle.push_back(std::make_unique<Raw>(host.port()));
    // Seventy more send a request a byte at a time and never finish it.
    std::atomic<bool> stop{false};
    std::vector<std::thread> tricklers;
    for (int i = 0; i < 70; ++i)
        tricklers.emplace_back([&] {
            Raw conn(host.port());
            std::string line = headers_for(host, "POST /invoke HTTP/1.1", "X-Slow: ");
            line.resize(line.size() - 2);
            for (std::size_t k = 0; !stop; ++k) {
                if (!conn.send(std::string(1, k < line.size() ? line[k] : 'a'))) return;
                std::this_thread::sleep_for(200ms);
            }
        });
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(quick_call(host, "app_info").count("ok"), 1u);
    EXPECT_EQ(quick_call(host, "take_page"), json({{"ok", nullptr}}));
    stop = true;
    for (auto& t : tricklers) t.join();
}

TEST(LoopbackLimits, QuickCallsDoNotQueueBehindScriptRuns) {
    if (product_library().scripts.empty()) GTEST_SKIP() << "the product table holds no script yet";
    const std::string name(product_library().scripts.front().name);
    // Each run waits until the test lets it go.
    auto dir = make_temp_dir("kx-hold");
    auto held = dir / "powershell";
    auto release = dir / "release";
    {
        std::ofstream f(held);
        f << "#!/bin/sh\nwhile [ ! -e '" << release.string() << "' ]; do sleep 0.1; done\nprintf '{\"ok\":true}'\n";
    }
    fs::permissions(held, fs::perms::owner_all);
    HostProcess host({}, {{"KX_POWERSHELL", held.string()}});
    std::vector<std::future<json>> runs;
    for (int i = 0; i < 70; ++i)
        runs.push_back(std::async(std::launch::async, [&] { return host.invoke("ps", {{"name", name}}); }));
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(quick_call(host, "app_info").count("ok"), 1u);
    EXPECT_EQ(quick_call(host, "take_page"), json({{"ok", nullptr}}));
    std::ofstream(release).put('\n');
    for (auto& r : runs) EXPECT_EQ(r.get(), json({{"ok", {{"ok", true}}}}));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kx
