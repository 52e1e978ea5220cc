// One instance per user on Linux: a lock file in the data folder decides who owns the
// key (the kernel drops the lock when its owner dies, so a crash never leaves the key
// taken), and the owner listens on a Unix socket beside it. A later launch connects,
// writes its request as JSON, closes its side and waits for the owner's "ok", so it
// ends only once the request was taken. Both ends check that the peer runs as the same
// user.
#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>

#include "../single_instance.hpp"

namespace kx::platform {

namespace {

using json = nlohmann::json;

constexpr size_t kMaxRequest = 1 << 20;

struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd, o.fd);
        return *this;
    }
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// A socket path too long for sun_path goes to the abstract namespace under a hash of
// the path; the peer check still keeps other users out.
socklen_t socket_address(const std::filesystem::path& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string p = path.string();
    if (p.size() < sizeof addr.sun_path) {
        std::memcpy(addr.sun_path, p.data(), p.size());
        return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + p.size() + 1);
    }
    unsigned char hash[crypto_generichash_BYTES];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(p.data()), p.size(), nullptr, 0);
    char hex[2 * crypto_generichash_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    std::string name = std::string("kx-instance-") + hex;
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

bool same_user(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

void set_timeout(int fd, int seconds) {
    timeval tv{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool write_all(int fd, std::string_view s) {
    while (!s.empty()) {
        ssize_t n = ::send(fd, s.data(), s.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        s.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Reads to the end of the stream; nothing when it is longer than `limit` or fails.
std::optional<std::string> read_all(int fd, size_t limit) {
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return out;
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > limit) return std::nullopt;
    }
}

std::optional<LaunchRequest> parse_request(const std::string& text) {
    json v = json::parse(text, nullptr, false);  // also refuses ill-formed UTF-8
    if (v.is_discarded() || !v.is_object()) return std::nullopt;
    auto args = v.find("args");
    auto cwd = v.find("cwd");
    if (args == v.end() || !args->is_array() || cwd == v.end() || !cwd->is_string()) return std::nullopt;
    LaunchRequest req;
    for (const auto& a : *args) {
        if (!a.is_string()) return std::nullopt;
        req.args.push_back(a.get<std::string>());
    }
    req.cwd = cwd->get<std::string>();
    return req;
}

class PosixClaim final : public InstanceClaim {
public:
    PosixClaim(Fd lock, Fd listener, std::filesystem::path socket_path, std::function<void(LaunchRequest)> on_launch)
        : lock_(std::move(lock)), listener_(std::move(listener)), socket_path_(std::move(socket_path)) {
        thread_ = std::thread([this, cb = std::move(on_launch)] { serve(cb); });
    }
    ~PosixClaim() override {
        ::shutdown(listener_.fd, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::unlink(socket_path_.c_str());
    }

private:
    void serve(const std::function<void(LaunchRequest)>& on_launch) {
        for (;;) {
            Fd conn(::accept4(listener_.fd, nullptr, nullptr, SOCK_CLOEXEC));
            if (conn.fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;  // shut down
            }
            if (!same_user(conn.fd)) continue;
            set_timeout(conn.fd, 5);
            auto text = read_all(conn.fd, kMaxRequest);
            if (!text) continue;
            auto req = parse_request(*text);
            if (!req) continue;
            on_launch(std::move(*req));
            write_all(conn.fd, "ok");
        }
    }

    Fd lock_, listener_;
    std::filesystem::path socket_path_;
    std::thread thread_;
};

std::variant<std::unique_ptr<InstanceClaim>, HandedOver, SystemError> hand_over(const std::filesystem::path& socket_path,
                                                                                const LaunchRequest& mine) {
    json msg = {{"args", mine.args}, {"cwd", mine.cwd}};
    const std::string text = msg.dump(-1, ' ', false, json::error_handler_t::replace);
    sockaddr_un addr{};
    socklen_t len = socket_address(socket_path, addr);
    // The owner may hold the lock but not listen yet (it is starting): try for a while.
    int last_error = ECONNREFUSED;
    for (int attempt = 0; attempt < 100; ++attempt) {
        Fd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (s.fd < 0) return system_error(errno);
        if (::connect(s.fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
            last_error = errno;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        if (!same_user(s.fd)) return system_error(EPERM);
        set_timeout(s.fd, 10);
        if (!write_all(s.fd, text) || ::shutdown(s.fd, SHUT_WR) != 0) return system_error(errno ? errno : EIO);
        auto ack = read_all(s.fd, 16);
        if (ack && *ack == "ok") return HandedOver{};
        return system_error(ack ? EPROTO : errno);
    }
    return system_error(static_cast<std::uint32_t>(last_error));
}

}  // namespace

std::variant<std::unique_ptr<InstanceClaim>, HandedOver, SystemError> claim_single_instance(
    const std::string& key, const LaunchRequest& mine, std::function<void(LaunchRequest)> on_launch) {
    if (sodium_init() < 0) return system_error(EIO);
    const auto folder = data_folder();
    const auto lock_path = folder / (key + ".lock");
    const auto socket_path = folder / (key + ".sock");

    Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.fd < 0) return system_error(errno);
    if (::flock(lock.fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return system_error(errno);
        return hand_over(socket_path, mine);
    }

    ::unlink(socket_path.c_str());  // left by an owner that died
    Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listener.fd < 0) return system_error(errno);
    sockaddr_un addr{};
    socklen_t len = socket_address(socket_path, addr);
    // Created owner-only from the start: the umask covers the moment before chmod.
    mode_t old_mask = ::umask(077);
    int rc = ::bind(listener.fd, reinterpret_cast<sockaddr*>(&addr), len);
    int bind_errno = errno;
    ::umask(old_mask);
    if (rc != 0) return system_error(static_cast<std::uint32_t>(bind_errno));
    if (::listen(listener.fd, 16) != 0) return system_error(errno);
    return std::unique_ptr<InstanceClaim>(
        std::make_unique<PosixClaim>(std::move(lock), std::move(listener), socket_path, std::move(on_launch)));
}

}  // namespace kx::platform
