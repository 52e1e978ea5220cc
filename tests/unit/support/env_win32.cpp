// The process block that GetEnvironmentVariableW reads (platform::get_env) and child
// processes inherit; values travel as UTF-16, so a non-ASCII folder survives.
#include <windows.h>

#include "platform/win32/wide.hpp"
#include "scratch_folder.hpp"

namespace kx::test {

void set_process_env(const std::string& name, const std::optional<std::string>& value) {
    const std::wstring wname = platform::win32::widen(name);
    if (value)
        ::SetEnvironmentVariableW(wname.c_str(), platform::win32::widen(*value).c_str());
    else
        ::SetEnvironmentVariableW(wname.c_str(), nullptr);
}

}  // namespace kx::test
