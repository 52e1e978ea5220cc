// Test helpers for code that works on the data folder: a fresh temporary folder that is
// removed afterwards, environment variables set for one test and restored after it, and
// whole-file reads and writes. The same on Linux and in the Windows build.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.hpp"

namespace kx::test {

namespace fs = std::filesystem;

// Every scratch folder carries non-ASCII letters and an apostrophe, as a Windows profile
// folder may (C:\Users\José O'Brien ñ): text and paths must survive them on both layers.
inline constexpr std::string_view kOddName = "Jos\xC3\xA9 O'Brien \xC3\xB1";

inline std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void spit(const fs::path& p, std::string_view s) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(s.data(), static_cast<std::streamsize>(s.size()));
}

// UTF-8 text of a path, through the program's own conversion.
inline std::string text(const fs::path& p) { return platform::utf8_from_path(p); }

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& stem = "kx-test") {
        std::random_device rd;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = stem + "-" + std::string(kOddName) + "-" + std::to_string(rd() % 1000000000u);
            fs::path candidate = fs::temp_directory_path() / platform::path_from_utf8(name);
            if (fs::create_directory(candidate)) {
                path_ = candidate;
                return;
            }
        }
        throw std::runtime_error("no fresh scratch folder");
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Sets (with a value) or removes (without) a variable of this process; the one part of
// these helpers that differs between the layers (support/env_*.cpp).
void set_process_env(const std::string& name, const std::optional<std::string>& value);

// Sets variables for the life of the object and puts the old values back after it.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    void set(const std::string& name, const std::optional<std::string>& value) {
        saved_.emplace_back(name, platform::get_env(name));
        set_process_env(name, value);
    }
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) set_process_env(it->first, it->second);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace kx::test
