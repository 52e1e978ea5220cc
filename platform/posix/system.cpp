// Folders, clock and environment on Linux, following the product's rules: the data
// folder sits under LOCALAPPDATA when that is set (tests set it), else under the XDG
// data home, else in the temporary folder.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "../app_identity.hpp"
#include "../platform.hpp"

namespace kx::platform {

std::optional<std::string> get_env(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

namespace {
std::filesystem::path resolve_data_folder() {
    namespace fs = std::filesystem;
    auto nonempty = [](const std::optional<std::string>& v) { return v && !v->empty(); };
    if (auto v = get_env("LOCALAPPDATA"); nonempty(v)) return fs::path(*v) / kAppId;
    if (auto v = get_env("XDG_DATA_HOME"); nonempty(v)) return fs::path(*v) / kAppId;
    if (auto v = get_env("HOME"); nonempty(v)) return fs::path(*v) / ".local" / "share" / kAppId;
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    return tmp / kFallbackFolder;
}
}  // namespace

std::filesystem::path data_folder() {
    auto p = resolve_data_folder();
    std::error_code ec;
    std::filesystem::create_directories(p, ec);
    return p;
}

std::uint64_t now_ms() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

SystemError system_error(std::uint32_t code) {
    std::string msg = std::strerror(static_cast<int>(code));
    while (!msg.empty() && std::isspace(static_cast<unsigned char>(msg.back()))) msg.pop_back();
    return SystemError{code, msg};
}

}  // namespace kx::platform

namespace kx::platform {
void report_fatal(const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); }

std::string powershell_program() {
    if (auto v = get_env("KX_POWERSHELL"); v && !v->empty()) return *v;
    return "pwsh";
}
}  // namespace kx::platform
