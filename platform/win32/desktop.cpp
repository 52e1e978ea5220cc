// Links and files handed to the Windows shell. Both are started detached and never
// waited for: the handler may live as long as the user keeps its window.
#include "desktop.hpp"

#include <windows.h>

#include "../desktop.hpp"
#include "../power_plan.hpp"

namespace kx::platform {

namespace win32 {

ProcessSpec link_launch(const std::string& url) {
    ProcessSpec request;
    request.detached = true;
    // Settings pages are not web links: rundll32's protocol handler does not take them.
    if (url.rfind("ms-settings:", 0) == 0) {
        request.program = "explorer.exe";
        request.args = {url};
    } else {
        request.program = "rundll32.exe";
        request.args = {"url.dll,FileProtocolHandler", url};
    }
    return request;
}

ProcessSpec reveal_launch(const std::string& path) {
    ProcessSpec request;
    request.program = "explorer.exe";
    // Explorer parses /select, itself and does not undo standard quoting; the caller has
    // removed every double quote, so the path cannot end the quoted part early.
    request.args = {"/select,\"" + path + "\""};
    request.verbatim_args = true;
    request.detached = true;
    return request;
}

}  // namespace win32

namespace {
std::optional<SystemError> start(const ProcessSpec& request) {
    auto r = run_process(request);
    if (auto* e = std::get_if<SystemError>(&r)) return *e;
    return std::nullopt;
}
}  // namespace

std::optional<SystemError> open_link(const std::string& url) { return start(win32::link_launch(url)); }

std::optional<SystemError> reveal_file(const std::string& path) {
    std::string clean;
    for (char c : path)
        if (c != '"') clean += c;  // also enforced here: a quote would end /select,"..." early
    return start(win32::reveal_launch(clean));
}

std::optional<std::filesystem::path> executable_path() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return std::nullopt;
        if (n < buf.size()) {
            buf.resize(n);
            return std::filesystem::path(buf);
        }
        if (buf.size() >= 32768) return std::nullopt;
        buf.resize(buf.size() * 2);
    }
}

std::string power_plan_program() { return "powercfg.exe"; }

}  // namespace kx::platform
