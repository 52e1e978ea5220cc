/*
 * Linux HeldFile: opens the file read-only and owns the descriptor, closing it when destroyed;
 * nothing stops other processes from writing to the file meanwhile.
 */
#include "../held_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kx::platform {

namespace {
class PosixHeldFile final : public HeldFile {
public:
    explicit PosixHeldFile(int fd) : fd_(fd) {}
    ~PosixHeldFile() override { ::close(fd_); }
    std::optional<std::size_t> read(char* buf, std::size_t size) override {
        for (;;) {
            ssize_t n = ::read(fd_, buf, size);
            // A short count, or 0 at the end, is passed on as it is; only an interrupted read is
            // retried, and any other error gives nothing.
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) return std::nullopt;
        }
    }

private:
    int fd_;
};
}  // namespace

std::variant<std::unique_ptr<HeldFile>, SystemError> hold_for_reading(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return system_error(static_cast<std::uint32_t>(errno));
    return std::make_unique<PosixHeldFile>(fd);
}

}  // namespace kx::platform
