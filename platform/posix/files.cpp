/*
 * POSIX versions of the crash-safe file steps: write_file_flushed writes and fsyncs a file created
 * with mode 0600, replace_file renames it over the target and then fsyncs the folder, and
 * read_file_shared reads a whole file through a stream.
 */
#include "../files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace kx::platform {

std::optional<SystemError> write_file_flushed(const std::filesystem::path& path, std::string_view bytes) {
    // Mode 0600 applies only when the file is created; truncating an existing file keeps its
    // current mode.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return system_error(errno);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that moves no bytes sets no errno, so it is reported as EIO.
            int e = n < 0 ? errno : EIO;
            ::close(fd);
            return system_error(e);
        }
        done += static_cast<size_t>(n);
    }
    // The bytes must be on the disk before a rename can make them the visible file.
    if (::fsync(fd) != 0) {
        int e = errno;
        ::close(fd);
        return system_error(e);
    }
    if (::close(fd) != 0) return system_error(errno);
    return std::nullopt;
}

std::optional<SystemError> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return system_error(errno);
    // The rename itself is durable only once the folder's entry is on the disk.
    auto dir = to.parent_path().empty() ? std::filesystem::path(".") : to.parent_path();
    // Failing to open or sync the folder is ignored: the rename already happened, so the call
    // still reports success.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return std::nullopt;
}

// A rename on Linux never disturbs an open reader, nor a reader the rename.
std::optional<std::string> read_file_shared(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(f)), {});
    // Only a read error counts; reaching the end sets eofbit, which is expected here.
    if (f.bad()) return std::nullopt;
    return bytes;
}

}  // namespace kx::platform
