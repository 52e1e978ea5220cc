// Helpers for driving the host's desktop stand-in: the window and tray model on /model,
// the page's event stream, and recorder programs that stand in for the tools the host
// starts (powercfg, the link opener, PowerShell) and leave one line a run.
#pragma once

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>

#include "host_process.hpp"

namespace kx::test {

inline json model(HostProcess& host) {
    httplib::Client cli("127.0.0.1", host.port());
    auto res = cli.Get("/model", {{"Authorization", "Bearer " + host.token()}});
    if (!res || res->status != 200) throw std::runtime_error("no model");
    return json::parse(res->body);
}

// Acts on a part of the model; false when the host did not answer (it may have ended).
inline bool act(HostProcess& host, const std::string& part, const json& action) {
    httplib::Client cli("127.0.0.1", host.port());
    cli.set_read_timeout(std::chrono::seconds(5));
    auto res = cli.Post("/model", {{"Authorization", "Bearer " + host.token()}}, json{{"part", part}, {"action", action}}.dump(),
                        "application/json");
    return res && res->status == 200;
}

inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// A shell script that appends its arguments, one line a run ("arg1 arg2 ..."), to
// `log`, after `delay_s` seconds, and then exits 1 when its second argument starts with
// `fail_prefix` (empty: never), else 0.
inline fs::path write_recorder(const fs::path& dir, const std::string& name, const fs::path& log,
                               const std::string& fail_prefix = "", int delay_s = 0) {
    fs::path p = dir / name;
    std::ofstream f(p);
    f << "#!/bin/sh\n";
    if (delay_s) f << "sleep " << delay_s << "\n";
    f << "echo \"$*\" >> '" << log.string() << "'\n";
    if (!fail_prefix.empty()) f << "case \"$2\" in " << fail_prefix << "*) exit 1;; esac\n";
    f << "exit 0\n";
    f.close();
    fs::permissions(p, fs::perms::owner_all);
    return p;
}

inline std::vector<std::string> log_lines(const fs::path& log) {
    std::vector<std::string> out;
    std::ifstream f(log);
    for (std::string line; std::getline(f, line);) out.push_back(line);
    return out;
}

inline std::string sha256_hex(std::string_view bytes) {
    if (sodium_init() < 0) throw std::runtime_error("sodium");
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char hex[2 * crypto_hash_sha256_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, h, sizeof h);
    return hex;
}

// Collects the page's server-sent events on a thread of its own; ready once the host
// has said the stream is subscribed.
class EventStream {
public:
    explicit EventStream(HostProcess& host) : shared_(std::make_shared<Shared>()) {
        int port = host.port();
        std::string token = host.token();
        std::thread([s = shared_, port, token] {
            httplib::Client cli("127.0.0.1", port);
            cli.set_read_timeout(std::chrono::seconds(30));
            cli.Get("/events", {{"Authorization", "Bearer " + token}}, [s](const char* data, size_t n) {
                std::lock_guard lock(s->mu);
                s->text.append(data, n);
                return !s->stop;
            });
        }).detach();  // ends at the next keep-alive after stop, or when the host goes
        if (!wait_until([this] { return text().find(": subscribed") != std::string::npos; }))
            throw std::runtime_error("the event stream did not open");
    }
    ~EventStream() {
        std::lock_guard lock(shared_->mu);
        shared_->stop = true;
    }
    std::string text() {
        std::lock_guard lock(shared_->mu);
        return shared_->text;
    }

private:
    struct Shared {
        std::mutex mu;
        std::string text;
        bool stop = false;
    };
    std::shared_ptr<Shared> shared_;
};

}  // namespace kx::test
