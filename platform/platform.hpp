// The one door to the operating system. Everything above this header is portable;
// posix/ is the stand-in used on Linux, win32/ is the product's real layer.
// All text crossing this interface is UTF-8; the Windows layer converts to UTF-16.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

namespace kx::platform {

// A failed system call: the system's own message and its numeric code.
struct SystemError {
    std::uint32_t code = 0;
    std::string message;  // trailing white space already removed
    // "message (os error N)", the form every host command reports.
    std::string text() const;
};

struct ProcessSpec {
    std::string program;                 // found through the usual search path
    std::vector<std::string> args;       // each passed as one argument
    std::vector<std::pair<std::string, std::string>> extra_env;  // added to the inherited environment
    bool detached = false;               // DETACHED_PROCESS instead of CREATE_NO_WINDOW; output not collected
    // Windows only: the args are joined with single spaces and passed without any quoting,
    // for programs that parse their own command line (explorer's /select,"path"). Callers
    // must have made each argument safe themselves. Without effect on Linux, where every
    // argument travels on its own.
    bool verbatim_args = false;
};

struct ProcessResult {
    int exit_code = 0;
    std::string out;  // standard output, in full
    std::string err;  // standard error, in full
};

// Starts the program with standard input connected to nothing, reads both output
// streams concurrently (a child that floods one cannot stall on the other) and waits
// for its end. There is no time limit.
std::variant<ProcessResult, SystemError> run_process(const ProcessSpec& job);

// Value of an environment variable of this process, or nothing when it is unset.
std::optional<std::string> get_env(const std::string& name);

// The per-user data folder (<local application data>/<application id>, else
// VorquelMantenimiento in the temporary folder). Created with its parents every time
// it is asked for; a failure to create it is ignored.
std::filesystem::path data_folder();

// Unix time in milliseconds, 0 when the clock reads earlier than 1970.
std::uint64_t now_ms();

// The Windows PowerShell executable that runs scripts: powershell.exe in the product; on
// Linux pwsh, or the program named by KX_POWERSHELL so tests can observe command lines.
std::string powershell_program();

// Tells the user that the program could not start: standard error on Linux, a message
// box on Windows, where a windowed program has no console to print to.
void report_fatal(const std::string& message);

// Text of a system error code, as SystemError::text() would show it.
SystemError system_error(std::uint32_t code);

// The same for an error code of the standard library, with the text of whoever produced
// it: a code of the system category is the system's own (GetLastError on Windows, errno
// on Linux) and gets the system's message; any other category, such as the C library's
// errno that std::filesystem gives on Windows too, keeps that category's own message.
SystemError system_error(const std::error_code& ec);

// Paths and UTF-8 text: the one conversion between them, in both directions. On Windows
// std::filesystem reads a narrow string in the C runtime's locale (a user folder "José"
// becomes "JosÃ©"), so text never becomes a path, nor a path text, any other way. On
// Windows invalid text, or a lone surrogate in a path, becomes U+FFFD; on Linux a path
// is its bytes.
std::filesystem::path path_from_utf8(std::string_view utf8);
std::string utf8_from_path(const std::filesystem::path& path);

// Processor time summed over all processors since the machine started, in 100-nanosecond
// units, as GetSystemTimes gives it: kernel time includes idle time. Nothing when the
// system will not say.
struct SystemTimes {
    std::uint64_t idle = 0;
    std::uint64_t kernel = 0;
    std::uint64_t user = 0;
};
std::optional<SystemTimes> system_times();

// The power status fields the program reads, with GetSystemPowerStatus's meanings:
// ac_line 0 = on battery, 1 = connected, 255 = unknown; battery_flag is a bit set in
// which 128 means no system battery and 255 (alone) means the status is unknown.
// Nothing when the query fails.
struct PowerStatus {
    std::uint8_t ac_line = 255;
    std::uint8_t battery_flag = 255;
};
std::optional<PowerStatus> power_status();

// The user's Pictures folder (the known folder on Windows), or nothing when the system
// cannot give it.
std::optional<std::filesystem::path> pictures_folder();

}  // namespace kx::platform
