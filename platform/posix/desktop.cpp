/*
 * Linux versions of the desktop hand-offs: open_link and reveal_file both start the opener through
 * start_detached, which spawns it in a new session with its three standard streams on /dev/null
 * and reaps it on a thread of its own; executable_path reads the /proc/self/exe link.
 */
#include "../desktop.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <vector>

extern char** environ;

namespace kx::platform {

namespace {

std::string opener() {
    // An empty KX_OPENER counts as unset, so xdg-open is used.
    if (auto v = get_env("KX_OPENER"); v && !v->empty()) return *v;
    return "xdg-open";
}

// Started in its own session with no inherited streams; a small thread reaps it so a
// long-running host collects no zombies.
std::optional<SystemError> start_detached(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv_s{program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into argv_s's strings, so argv_s must outlive the spawn; posix_spawnp needs the
    // list ended by a null pointer.
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    // posix_spawnp searches PATH for the program and returns its error number instead of setting
    // errno, hence rc becomes the error.
    int rc = ::posix_spawnp(&pid, program.c_str(), &fa, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return system_error(static_cast<std::uint32_t>(rc));
    // The detached thread holds only a copy of the pid; waitpid collects the exit status so no
    // zombie remains.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return std::nullopt;
}

}  // namespace

std::optional<SystemError> open_link(const std::string& url) { return start_detached(opener(), {url}); }

std::optional<SystemError> reveal_file(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare name such as "notes.txt" has an empty parent, so the current folder "." is opened
    // instead.
    return start_detached(opener(), {folder.empty() ? std::string(".") : folder.string()});
}

std::optional<std::filesystem::path> executable_path() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return p;
}

}  // namespace kx::platform
