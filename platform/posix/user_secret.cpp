// The stand-in for the user's data protection: libsodium secretbox under a random key
// in the data folder, created readable and writable by the owner alone. A key file that
// others can read is not trusted for sealing: its permissions are narrowed first.
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "../platform.hpp"
#include "../user_secret.hpp"

namespace kx::platform {

namespace {

constexpr const char* kKeyFile = "user-secret.key";

bool read_exact(int fd, unsigned char* buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, buf + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

bool load_key(unsigned char key[crypto_secretbox_KEYBYTES], bool create) {
    if (sodium_init() < 0) return false;
    const auto path = data_folder() / kKeyFile;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT && create) {
        // O_EXCL: when two processes race, one creates and the other reads its key.
        unsigned char fresh[crypto_secretbox_KEYBYTES];
        crypto_secretbox_keygen(fresh);
        std::string name = kKeyFile;
        name.append(".").append(std::to_string(::getpid()));
        const auto tmp = data_folder() / name;
        int w = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (w >= 0) {
            bool ok = ::write(w, fresh, sizeof fresh) == static_cast<ssize_t>(sizeof fresh) && ::fsync(w) == 0;
            ::close(w);
            // link() fails when another process got there first; its key then wins.
            if (ok) ok = ::link(tmp.c_str(), path.c_str()) == 0 || errno == EEXIST;
            ::unlink(tmp.c_str());
        }
        sodium_memzero(fresh, sizeof fresh);
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) return false;
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              st.st_size == static_cast<off_t>(crypto_secretbox_KEYBYTES);
    if (ok && (st.st_mode & 077)) ok = ::fchmod(fd, 0600) == 0;
    ok = ok && read_exact(fd, key, crypto_secretbox_KEYBYTES);
    ::close(fd);
    if (!ok) sodium_memzero(key, crypto_secretbox_KEYBYTES);
    return ok;
}

}  // namespace

std::optional<std::string> protect_for_user(std::string_view plain) {
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!load_key(key, true)) return std::nullopt;
    std::string out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                          plain.size(), nonce, key);
    sodium_memzero(key, sizeof key);
    return out;
}

std::optional<std::string> unprotect_for_user(std::string_view sealed) {
    if (sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!load_key(key, false)) return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    std::string plain(sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                        sealed.size() - crypto_secretbox_NONCEBYTES, nonce, key);
    sodium_memzero(key, sizeof key);
    if (rc != 0) return std::nullopt;
    return plain;
}

}  // namespace kx::platform
