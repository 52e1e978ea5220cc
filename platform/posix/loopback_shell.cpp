// The Linux window shell: the page is served on 127.0.0.1 and driven exactly as WebView2
// drives it on Windows. Page calls arrive as POST /invoke, events leave on GET /events
// (server-sent events). Only requests carrying the per-run token, addressed to our own
// host and port and from no foreign origin are served; the token lives in bridge.json,
// readable by the owner alone, and in the page address's fragment.
//
// Any program on the machine can connect, so a request is judged on its headers before
// a byte of its body is read, and no client, however slow, can make the page's own
// calls wait for a worker.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <httplib.h>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "../platform.hpp"
#include "../window_shell.hpp"
#include "desktop_model.hpp"

namespace kx::platform {

namespace {

using json = nlohmann::json;

std::string random_token() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium no pudo iniciarse");
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
    return hex;
}

bool same_secret(const std::string& a, const std::string& b) {
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Writes the file readable by its owner alone, through a sibling and a rename, so a
// reader never sees half a file and the token is never world-readable for a moment.
void write_private_file(const std::filesystem::path& path, const std::string& text) {
    auto tmp = path;
    tmp += ".tmp";
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("no se pudo escribir " + path.string());
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) throw std::runtime_error("no se pudo escribir " + path.string());
}

// The largest body the page sends is save_png's share card, a 1080 x 1350 PNG as a base64
// data address: even stored without any compression that is 5.8 MB of pixels, 7.8 MB as
// base64. Twice that leaves room; anything larger is not the page.
constexpr std::size_t kMaxBody = 16u << 20;

// Threads for connections, at most this many. The page opens a few connections at a time
// (a browser keeps six to one server, plus the event stream); the cap only bounds a flood.
constexpr std::size_t kMaxConnectionThreads = 256;

// How long a connection may stay silent: before its first byte, and between any two
// reads or writes.
constexpr std::chrono::seconds kSilence{5};

// The request line and headers must be whole within this many bytes and this long after
// the first byte, however slowly they trickle in. The page's are well under a kilobyte
// and arrive at once; the library itself would keep any number of header lines, at any pace.
constexpr std::size_t kHeadBytes = 64u << 10;
constexpr std::chrono::seconds kHeadTime{10};

// Every accepted connection is served at once on a thread of its own, so a call of the
// page never queues behind idle or trickling sockets or behind calls that wait for a
// script run. Threads stay for later connections; they are created only when none is
// free, up to the cap, after which connections wait for one.
class ConnectionThreads final : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(std::size_t cap) : cap_(cap) {}

    void enqueue(std::function<void()> fn) override {
        std::lock_guard lock(mu_);
        jobs_.push_back(std::move(fn));
        if (jobs_.size() > idle_ && threads_.size() < cap_) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                // Out of threads: the connection waits for one that is running.
            }
        }
        cv_.notify_one();
    }

    // Called by the listener once it accepts no more connections.
    void shutdown() override {
        {
            std::lock_guard lock(mu_);
            stopping_ = true;
        }
        cv_.notify_all();
        for (auto& t : threads_) t.join();
    }

private:
    void work() {
        std::unique_lock lock(mu_);
        for (;;) {
            ++idle_;
            cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;
            auto fn = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            fn();
            lock.lock();
        }
    }

    const std::size_t cap_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

// One connection as the library reads and writes it, with the limits above. The library
// parses everything; this only moves bytes, and ends the connection (a failed read) once
// the head outgrows its budget or its time.
class LimitedStream final : public httplib::Stream {
public:
    explicit LimitedStream(int sock) : sock_(sock) {}

    // Waits for the first byte of the request; false when none comes in time.
    bool wait_for_request() {
        if (!wait(POLLIN, Clock::now() + kSilence)) return false;
        head_until_ = Clock::now() + kHeadTime;
        return true;
    }

    bool is_readable() const override { return have_ < got_ || wait(POLLIN, read_limit()); }
    bool is_writable() const override { return wait(POLLOUT, Clock::now() + kSilence); }

    ssize_t read(char* ptr, size_t size) override {
        if (have_ == got_) {
            std::size_t room = sizeof buf_;
            if (!head_done_) {
                if (head_bytes_ >= kHeadBytes) return -1;
                room = std::min(room, kHeadBytes - head_bytes_);
            }
            if (!wait(POLLIN, read_limit())) return -1;
            ssize_t n = ::recv(sock_, buf_, room, 0);
            if (n <= 0) return n;
            have_ = 0;
            got_ = static_cast<std::size_t>(n);
        }
        std::size_t n = std::min(size, got_ - have_);
        std::memcpy(ptr, buf_ + have_, n);
        have_ += n;
        if (!head_done_) note_head(ptr, n);
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        return ::send(sock_, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(::getsockname, ip, port); }
    socket_t socket() const override { return sock_; }

private:
    using Clock = std::chrono::steady_clock;

    Clock::time_point read_limit() const {
        auto silent = Clock::now() + kSilence;
        return head_done_ ? silent : std::min(silent, head_until_);
    }

    bool wait(short events, Clock::time_point until) const {
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return false;
            pollfd p{sock_, events, 0};
            int r = ::poll(&p, 1, static_cast<int>(left));
            if (r > 0) return true;
            if (r == 0 || errno != EINTR) return false;
        }
    }

    // The head ends at its first empty line.
    void note_head(const char* p, std::size_t n) {
        for (std::size_t i = 0; i < n && !head_done_; ++i) {
            ++head_bytes_;
            if (p[i] == '\n') {
                head_done_ = line_length_ == 0;
                line_length_ = 0;
            } else if (p[i] != '\r') {
                ++line_length_;
            }
        }
    }

    template <class Query>
    void address(Query query, std::string& ip, int& port) const {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        char text[INET_ADDRSTRLEN] = "";
        if (query(sock_, reinterpret_cast<sockaddr*>(&a), &len) == 0 && a.sin_family == AF_INET)
            ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        ip = text;
        port = ntohs(a.sin_port);
    }

    int sock_;
    char buf_[4096];
    std::size_t have_ = 0, got_ = 0;
    bool head_done_ = false;
    std::size_t head_bytes_ = 0, line_length_ = 0;
    Clock::time_point head_until_{};
};

class BridgeServer final : public httplib::Server {
public:
    // The library listens with a backlog of five: under a burst of connections the rest
    // wait for a retransmitted handshake, a second or more, the page's own among them.
    // Listening again on the bound socket widens the queue.
    int bind_loopback() {
        int port = bind_to_any_port("127.0.0.1");
        if (port > 0) ::listen(svr_sock_, SOMAXCONN);
        return port;
    }

private:
    // One request per connection, through the limited stream: the unread body of a
    // refused request is never taken for a next request, and no kept-alive connection
    // holds a thread while idle.
    bool process_and_close_socket(socket_t sock) override {
        bool served = false;
        {
            LimitedStream stream(sock);
            bool closed = false;
            if (stream.wait_for_request()) served = process_request(stream, true, closed, nullptr);
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return served;
    }
};

std::string mime_type(std::string_view path) {
    auto ends = [&](std::string_view s) { return path.size() >= s.size() && path.substr(path.size() - s.size()) == s; };
    if (ends(".html")) return "text/html; charset=utf-8";
    if (ends(".js")) return "text/javascript; charset=utf-8";
    if (ends(".css")) return "text/css; charset=utf-8";
    if (ends(".svg")) return "image/svg+xml";
    if (ends(".png")) return "image/png";
    if (ends(".json")) return "application/json";
    if (ends(".woff2")) return "font/woff2";
    return "application/octet-stream";
}

class LoopbackShell final : public WindowShell {
public:
    explicit LoopbackShell(ShellHandlers h) : handlers_(std::move(h)) {
        token_ = random_token();
        server_.new_task_queue = [] { return new ConnectionThreads(kMaxConnectionThreads); };
        server_.set_payload_max_length(kMaxBody);
        server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            auto no = refusal(req);
            if (!no) return httplib::Server::HandlerResponse::Unhandled;
            refuse(res, no->status, no->why);
            return httplib::Server::HandlerResponse::Handled;
        });
        // A client that asks before sending its body hears the same answer, and sends nothing.
        server_.set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
            auto no = refusal(req);
            if (!no) return 100;
            refuse(res, no->status, no->why);
            return no->status;
        });
        port_ = server_.bind_loopback();
        if (port_ <= 0) throw std::runtime_error("no se pudo abrir el puerto local");
        origin_ = "http://127.0.0.1:" + std::to_string(port_);
        host_ = "127.0.0.1:" + std::to_string(port_);
        routes();
        posix::register_model_part("window", {[this] { return window_state(); },
                                              [this](const json& a) { return window_act(a); }});
    }

    ~LoopbackShell() override {
        posix::unregister_model_part("window");
        stop_events();
        server_.stop();
        if (listener_.joinable()) listener_.join();
    }

    int run() override {
        listener_ = std::thread([this] { server_.listen_after_bind(); });
        post([this] {
            if (handlers_.setup) handlers_.setup();
            // Written once the set-up has run: whoever reads the file finds the tray and the
            // page's commands in place, not a host still starting (the model is answered
            // straight from the listener, outside this queue).
            json info = {{"url", origin_}, {"token", token_}};
            write_private_file(data_folder() / "bridge.json", info.dump());
        });
        open_window();
        std::unique_lock lock(mu_);
        while (!exiting_) {
            cv_.wait(lock, [this] { return exiting_ || !queue_.empty(); });
            while (!queue_.empty()) {
                auto fn = std::move(queue_.front());
                queue_.pop_front();
                lock.unlock();
                fn();
                lock.lock();
            }
        }
        lock.unlock();
        closing_ = true;
        stop_events();
        server_.stop();
        if (listener_.joinable()) listener_.join();
        return exit_code_;
    }

    void post(std::function<void()> fn) override {
        {
            std::lock_guard lock(mu_);
            queue_.push_back(std::move(fn));
        }
        cv_.notify_one();
    }

    void emit(const std::string& event, const json& payload) override {
        std::lock_guard lock(events_mu_);
        for (auto& q : subscribers_) q->push("event: " + event + "\ndata: " + payload.dump() + "\n\n");
        events_cv_.notify_all();
    }

    void exit(int code) override {
        {
            std::lock_guard lock(mu_);
            exit_code_ = code;
            exiting_ = true;
        }
        cv_.notify_one();
    }

    // A faithful model of the window's state, with the product's rules: show makes the
    // window visible, restores it from the task bar and focuses it; a close request
    // (title-bar button, Alt+F4) only hides it. Tests read and drive it on /model.
    void show_main() override {
        std::lock_guard lock(win_mu_);
        visible_ = true;
        minimized_ = false;
        focused_ = true;
    }
    void hide_main() override {
        std::lock_guard lock(win_mu_);
        visible_ = false;
        focused_ = false;
    }
    void minimize_main() override {
        std::lock_guard lock(win_mu_);
        minimized_ = true;
        focused_ = false;
    }
    bool toggle_max_main() override {
        std::lock_guard lock(win_mu_);
        maximized_ = !maximized_;
        return maximized_;
    }
    bool is_max_main() const override {
        std::lock_guard lock(win_mu_);
        return maximized_;
    }
    bool is_visible_main() const override {
        std::lock_guard lock(win_mu_);
        return visible_;
    }
    bool is_minimized_main() const override {
        std::lock_guard lock(win_mu_);
        return minimized_;
    }
    void set_main_icon(const RgbaImage& icon) override {
        std::lock_guard lock(win_mu_);
        icon_width_ = icon.width;
        icon_height_ = icon.height;
    }

private:
    struct Subscriber {
        std::deque<std::string> pending;
        bool closed = false;
        void push(std::string s) { pending.push_back(std::move(s)); }
    };

    bool addressed_to_us(const httplib::Request& req) const {
        if (req.get_header_value("Host") != host_) return false;
        if (req.has_header("Origin") && req.get_header_value("Origin") != origin_) return false;
        return true;
    }

    bool authorised(const httplib::Request& req, bool allow_query) const {
        std::string auth = req.get_header_value("Authorization");
        const std::string bearer = "Bearer ";
        if (auth.rfind(bearer, 0) == 0 && same_secret(auth.substr(bearer.size()), token_)) return true;
        return allow_query && req.has_param("token") && same_secret(req.get_param_value("token"), token_);
    }

    struct Refusal {
        int status;
        const char* why;
    };

    // The rules every request passes, judged from its request line and headers alone
    // before anything of its body is read. Only the page's own files may be fetched
    // without the token.
    std::optional<Refusal> refusal(const httplib::Request& req) const {
        if (!addressed_to_us(req)) return Refusal{403, "origen no permitido"};
        const bool bridge_path = req.path == "/invoke" || req.path == "/events" || req.path == "/model";
        if ((req.method != "GET" || bridge_path) && !authorised(req, req.path == "/events"))
            return Refusal{401, "sin autorización"};
        // The page sends plain JSON with its length. A compressed body could inflate to any
        // size from a small one, and one without a length (chunked, or up to the end of the
        // connection) cannot be judged before it is read.
        if (req.has_header("Content-Encoding") && req.get_header_value("Content-Encoding") != "identity")
            return Refusal{415, "codificación no admitida"};
        const bool may_send = req.method != "GET" && req.method != "HEAD";
        if (req.has_header("Transfer-Encoding") || (may_send && !req.has_header("Content-Length")))
            return Refusal{411, "falta la longitud del pedido"};
        if (req.get_header_value<std::uint64_t>("Content-Length") > kMaxBody)
            return Refusal{413, "pedido demasiado grande"};
        return std::nullopt;
    }

    static void refuse(httplib::Response& res, int status, const std::string& why) {
        res.status = status;
        res.set_content(json{{"err", why}}.dump(), "application/json");
    }

    // Waits for work posted to the window thread; false when the loop ended first.
    template <class Future>
    bool wait_served(Future& f) const {
        while (f.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            if (closing_) return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        return true;
    }

    json window_state() const {
        std::lock_guard lock(win_mu_);
        return {{"label", "main"},       {"visible", visible_},     {"minimized", minimized_},
                {"maximized", maximized_}, {"focused", focused_},   {"iconWidth", icon_width_},
                {"iconHeight", icon_height_}};
    }

    // What the user does to the window itself, carried out on the window thread like
    // the system's own window messages.
    bool window_act(const json& a) {
        if (!a.is_string()) return false;
        const std::string what = a;
        if (what == "close") {
            post([this] { hide_main(); });
        } else if (what == "minimize") {
            post([this] { minimize_main(); });
        } else {
            return false;
        }
        return true;
    }

    void routes() {
        server_.Post("/invoke", [this](const httplib::Request& req, httplib::Response& res) {
            auto read = read_call_json(req.body);
            if (read.too_deep) return refuse(res, 400, too_deep_message());
            const json& body = read.value;
            if (body.is_discarded() || !body.is_object() || !body.contains("cmd") || !body["cmd"].is_string())
                return refuse(res, 400, "pedido inválido");
            std::string cmd = body["cmd"];
            json args = body.contains("args") ? body["args"] : json::object();
            auto answer = std::make_shared<std::promise<json>>();
            auto future = answer->get_future();
            post([this, cmd, args, answer] {
                auto once = std::make_shared<std::once_flag>();
                handlers_.invoke(cmd, args, [answer, once](bool ok, json value) {
                    std::call_once(*once, [&] {
                        answer->set_value(ok ? json{{"ok", std::move(value)}} : json{{"err", std::move(value)}});
                    });
                });
            });
            // A call that arrives while the program ends is never served; answer it instead
            // of holding the connection, so that the server can stop.
            while (future.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
                if (closing_) return refuse(res, 503, "la aplicación se está cerrando");
            }
            res.set_content(future.get().dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
        });
        server_.Get("/events", [this](const httplib::Request&, httplib::Response& res) {
            auto sub = std::make_shared<Subscriber>();
            // A first comment (ignored by EventSource) tells a client that it is
            // subscribed, so nothing emitted after that moment can be missed.
            sub->push(": subscribed\n\n");
            {
                std::lock_guard lock(events_mu_);
                subscribers_.push_back(sub);
            }
            res.set_header("Cache-Control", "no-store");
            res.set_chunked_content_provider(
                "text/event-stream",
                [this, sub](size_t, httplib::DataSink& sink) {
                    std::unique_lock lock(events_mu_);
                    events_cv_.wait_for(lock, std::chrono::seconds(15),
                                        [&] { return sub->closed || !sub->pending.empty(); });
                    if (sub->closed) return false;
                    if (sub->pending.empty()) sub->pending.push_back(": keep-alive\n\n");
                    while (!sub->pending.empty()) {
                        std::string chunk = std::move(sub->pending.front());
                        sub->pending.pop_front();
                        lock.unlock();
                        if (!sink.write(chunk.data(), chunk.size())) return false;
                        lock.lock();
                    }
                    return true;
                },
                [this, sub](bool) {
                    std::lock_guard lock(events_mu_);
                    std::erase(subscribers_, sub);
                });
        });
        // The desktop model (window, tray) for tests: GET reads it, POST {"part", "action"}
        // acts on it. Same token and origin rules as the page's calls.
        server_.Get("/model", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(posix::model_state().dump(), "application/json");
        });
        server_.Post("/model", [this](const httplib::Request& req, httplib::Response& res) {
            auto read = read_call_json(req.body);
            if (read.too_deep) return refuse(res, 400, too_deep_message());
            const json& body = read.value;
            if (body.is_discarded() || !body.is_object() || !body.contains("part") || !body["part"].is_string() ||
                !body.contains("action"))
                return refuse(res, 400, "pedido inválido");
            if (!posix::model_act(body["part"], body["action"])) return refuse(res, 400, "acción desconocida");
            // Answered once the window thread has carried the action out.
            auto done = std::make_shared<std::promise<void>>();
            auto f = done->get_future();
            post([done] { done->set_value(); });
            if (!wait_served(f)) return refuse(res, 503, "la aplicación se está cerrando");
            res.set_content("{\"ok\":null}", "application/json");
        });
        server_.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::string path = req.matches[1];
            if (path.empty()) path = "index.html";
            auto file = handlers_.page_file ? handlers_.page_file(path) : std::nullopt;
            if (!file) {
                res.status = 404;
                return;
            }
            res.set_header("Cache-Control", "no-store");
            res.set_content(std::string(*file), mime_type(path));
        });
    }

    void stop_events() {
        std::lock_guard lock(events_mu_);
        for (auto& s : subscribers_) s->closed = true;
        events_cv_.notify_all();
    }

    // With a display, the page opens in a Chromium app window; without one (or with
    // KX_SHELL=headless) the host only serves it.
    void open_window() {
        auto mode = get_env("KX_SHELL");
        bool has_display = get_env("DISPLAY").has_value() || get_env("WAYLAND_DISPLAY").has_value();
        if ((mode && *mode == "headless") || !has_display) {
            std::fprintf(stderr, "Vorquel Vardelo: la página se sirve en %s/ (la clave de acceso está en %s)\n",
                         origin_.c_str(), (data_folder() / "bridge.json").c_str());
            return;
        }
        ProcessSpec job;
        job.program = get_env("KX_BROWSER").value_or("chromium");
        job.args = {"--app=" + origin_ + "/#token=" + token_, "--window-size=1060,720",
                     "--user-data-dir=" + (data_folder() / "browser").string(), "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync"};
        job.detached = true;
        auto res = run_process(job);
        if (auto* err = std::get_if<SystemError>(&res))
            std::fprintf(stderr, "Vorquel Vardelo: no se pudo abrir la ventana: %s\n", err->text().c_str());
    }

    ShellHandlers handlers_;
    BridgeServer server_;
    std::thread listener_;
    std::string token_, origin_, host_;
    int port_ = 0;

    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    bool exiting_ = false;
    int exit_code_ = 0;
    std::atomic<bool> closing_{false};

    std::mutex events_mu_;
    std::condition_variable events_cv_;
    std::vector<std::shared_ptr<Subscriber>> subscribers_;

    mutable std::mutex win_mu_;
    bool visible_ = false, minimized_ = false, maximized_ = false, focused_ = false;
    int icon_width_ = 0, icon_height_ = 0;
};

}  // namespace

std::unique_ptr<WindowShell> make_window_shell(ShellHandlers handlers) {
    return std::make_unique<LoopbackShell>(std::move(handlers));
}

}  // namespace kx::platform
