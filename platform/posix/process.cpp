// Child processes on Linux: posix_spawnp with both output pipes drained by one poll
// loop, so neither stream can fill up and stall the child while we wait on the other.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "../platform.hpp"

extern char** environ;

namespace kx::platform {

namespace {

// Owns one descriptor and closes it on reset or destruction; -1 marks an empty slot.
struct Fd {
    int fd = -1;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// Builds NAME=value strings from the current environment with the extra pairs laid over it. A name
// that already exists keeps its place but takes the new value, new names go last, and entries
// without '=' are dropped. For example, A=1,B=2 with extra B=9,C=3 gives A=1,B=9,C=3.
std::vector<std::string> merged_environment(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::map<std::string, std::string> vars;
    std::vector<std::string> order;
    for (char** e = environ; e && *e; ++e) {
        std::string kv = *e;
        auto eq = kv.find('=');
        if (eq == std::string::npos) continue;
        std::string k = kv.substr(0, eq);
        if (!vars.count(k)) order.push_back(k);
        vars[k] = kv.substr(eq + 1);
    }
    for (const auto& [k, v] : extra) {
        if (!vars.count(k)) order.push_back(k);
        vars[k] = v;
    }
    std::vector<std::string> out;
    out.reserve(order.size());
    for (const auto& k : order) out.push_back(k + "=" + vars[k]);
    return out;
}

}  // namespace

std::variant<ProcessResult, SystemError> run_process(const ProcessSpec& job) {
    int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
    // Close-on-exec keeps the pipe ends out of the child, except where the dup2 actions put the
    // write ends on descriptors 1 and 2.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return system_error(errno);
    Fd out_r{out_pipe[0]}, out_w{out_pipe[1]};
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) return system_error(errno);
    Fd err_r{err_pipe[0]}, err_w{err_pipe[1]};

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    // Stdin is always /dev/null. A detached child also writes to /dev/null and gets a new session,
    // so its output is never read.
    if (job.detached) {
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&fa, out_w.fd, 1);
        posix_spawn_file_actions_adddup2(&fa, err_w.fd, 2);
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (job.detached) posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);

    std::vector<std::string> argv_s;
    argv_s.push_back(job.program);
    argv_s.insert(argv_s.end(), job.args.begin(), job.args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_s = merged_environment(job.extra_env);
    std::vector<char*> envp;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, job.program.c_str(), &fa, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    // The parent's copies of the write ends must close before reading. Otherwise the pipes never
    // reach end of file and the poll loop waits forever.
    out_w.reset();
    err_w.reset();
    // posix_spawnp returns its error code rather than setting errno.
    if (rc != 0) return system_error(static_cast<std::uint32_t>(rc));

    ProcessResult result;
    // A detached job returns at once, without waiting for the child.
    if (job.detached) return result;

    pollfd fds[2] = {{out_r.fd, POLLIN, 0}, {err_r.fd, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    char buf[65536];
    while (open_count > 0) {
        int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Any other poll failure stops reading and goes straight to reaping the child.
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                sinks[i]->append(buf, static_cast<size_t>(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                // A negative fd makes poll skip the entry; the Fd owners still close the
                // descriptor on return.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal reports 128 plus the signal number, as shells do: SIGKILL, signal
    // 9, gives 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace kx::platform
