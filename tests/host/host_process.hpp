// Starts the real host binary headless in a private data folder and drives it through
// its loopback bridge exactly as the page does.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// The test process's own environment, read by spawn as the base for the child's.
extern char** environ;

namespace kx::test {

namespace fs = std::filesystem;
using json = nlohmann::json;

// mkdtemp fills the trailing XXXXXX in place and creates the folder; the filled template is the
// path returned.
inline fs::path make_temp_dir(const std::string& stem = "kx-host") {
    std::string tmpl = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    return tmpl;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
inline std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Owns one child process from construction to destruction; it is usable only once the constructor
// has read the bridge's address and token.
class HostProcess {
public:
    // `local_app_data` names the folder standing in for LOCALAPPDATA; empty makes a fresh one.
    explicit HostProcess(std::vector<std::string> args = {}, std::map<std::string, std::string> env = {},
                         fs::path local_app_data = {}) {
        // Only a folder made here is removed later, so a second instance sharing the first's
        // folder never deletes it.
        owns_dir_ = local_app_data.empty();
        root_ = owns_dir_ ? make_temp_dir() : local_app_data;
        // LOCALAPPDATA is always replaced, while KX_SHELL and PATH are set only if the caller did
        // not give them.
        env["LOCALAPPDATA"] = root_.string();
        env.try_emplace("KX_SHELL", "headless");
        std::string pwsh_dir = fs::path(KX_PWSH).parent_path().string();
        std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
        // The PowerShell build's folder goes first on PATH, ahead of the inherited entries.
        env.try_emplace("PATH", pwsh_dir + ":" + path);
        pid_ = spawn(args, env);
        wait_for_bridge();
    }

    // SIGKILL followed by waitpid reaps the child; after wait_exit has seen it end, pid_ is -1 and
    // this is skipped.
    ~HostProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        if (owns_dir_) fs::remove_all(root_, ec);
    }

    fs::path local_app_data() const { return root_; }
    fs::path data_folder() const { return root_ / "ar.com.vorquel.mantenimiento"; }
    const std::string& url() const { return url_; }
    const std::string& token() const { return token_; }
    int port() const { return std::stoi(url_.substr(url_.rfind(':') + 1)); }
    pid_t pid() const { return pid_; }

    // The bridge's whole answer: {"ok": value} or {"err": message}.
    json invoke(const std::string& cmd, const json& args = json::object()) {
        // Throws when no HTTP answer arrives; the body is parsed whatever the status, so error
        // replies come back as {"err": ...}.
        auto res = post_invoke(json{{"cmd", cmd}, {"args", args}}.dump(), {{"Authorization", "Bearer " + token_}});
        if (!res) throw std::runtime_error("no answer from the host");
        return json::parse(res->body);
    }

    httplib::Result post_invoke(const std::string& body, httplib::Headers headers) {
        httplib::Client cli("127.0.0.1", port());
        // The five-minute read limit leaves room for long commands.
        cli.set_read_timeout(std::chrono::minutes(5));
        return cli.Post("/invoke", headers, body, "application/json");
    }

    // Waits for the process to end by itself; gives its exit code, or -1 on time-out.
    int wait_exit(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            // WNOHANG polls without blocking; a signal death maps to 128 plus the signal, e.g.
            // SIGKILL gives 137.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

private:
    static pid_t spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
        std::map<std::string, std::string> vars;
        // Merges the inherited variables with the overrides; the map collapses duplicate names and
        // the later value wins.
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            auto eq = kv.find('=');
            if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        for (auto& [k, v] : env) vars[k] = v;
        std::vector<std::string> env_s, argv_s{KX_HOST_BINARY};
        for (auto& [k, v] : vars) env_s.push_back(k + "=" + v);
        argv_s.insert(argv_s.end(), args.begin(), args.end());
        std::vector<char*> argv, envp;
        // These pointers stay valid because the string vectors are not changed again before
        // posix_spawn returns.
        for (auto& a : argv_s) argv.push_back(a.data());
        for (auto& e : env_s) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawn(&pid, KX_HOST_BINARY, nullptr, nullptr, argv.data(), envp.data()) != 0)
            throw std::runtime_error("cannot start the host");
        return pid;
    }

    void wait_for_bridge() {
        auto file = data_folder() / "bridge.json";
        // 500 tries 20 ms apart give about ten seconds; a half-written file parses as discarded
        // and is retried.
        for (int i = 0; i < 500; ++i) {
            std::error_code ec;
            if (fs::exists(file, ec)) {
                json info = json::parse(read_file(file), nullptr, false);
                if (!info.is_discarded() && info.contains("url")) {
                    url_ = info["url"];
                    token_ = info["token"];
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        throw std::runtime_error("the host wrote no bridge.json");
    }

    fs::path root_;
    bool owns_dir_ = true;
    pid_t pid_ = -1;
    std::string url_, token_;
};

}  // namespace kx::test
