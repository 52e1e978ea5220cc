/*
 * Runs a named script in one of two ways. run_script starts PowerShell on the script's file,
 * passes the arguments in KX_ARGS and parses standard output. run_script_elevated builds the
 * packed command with a fresh result path, lets the wrapper ask for elevation, then reads the file
 * the elevated script wrote, falling back to the wrapper's 'cancelled' answer or a fixed message.
 * Both give a RunOutcome holding the parsed JSON or a Spanish message.
 */
#include "runner.hpp"

#include <atomic>
#include <fstream>
#include <iterator>
#include <system_error>

#include "launch_forms.hpp"
#include "platform/platform.hpp"
#include "text.hpp"

namespace kx {

namespace fs = std::filesystem;

json cancelled_value() { return json{{"ok", false}, {"cancelled", true}}; }

std::string invalid_answer_message(std::string_view name, std::string_view stderr_bytes) {
    std::u32string err = utf8_decode_lossy(stderr_bytes);
    // Truncates by code points, not bytes, so a multibyte character is never split before
    // re-encoding.
    if (err.size() > 300) err.resize(300);
    return "respuesta inválida (" + std::string(name) + "): " + utf8_encode(err);
}

RunOutcome run_script(const ScriptLibrary& lib, std::string_view name, const json& args) {
    const ScriptEntry* entry = lookup_script(lib, name);
    if (!entry) return {std::string(kUnknownScript)};
    const fs::path data = platform::data_folder();
    const fs::path file = script_file_path(data, name);
    // A missing script file (someone emptied the folder) is repaired before the run.
    std::error_code ec;
    // status with an error code does not throw; an error reads as missing and rewrites every
    // script file of the library, not just this one.
    if (!fs::exists(fs::status(file, ec))) write_script_files(lib, data);

    platform::ProcessSpec job;
    job.program = platform::powershell_program();
    job.args = powershell_args(file_launch_command(file));
    job.extra_env = {{"KX_ARGS", compact_json(args)}};
    auto res = platform::run_process(job);
    // Only a failure to start PowerShell is reported here; the exit code is not checked, and the
    // output alone decides success.
    if (auto* err = std::get_if<platform::SystemError>(&res))
        return {"no se pudo ejecutar PowerShell: " + err->text()};
    const auto& done = std::get<platform::ProcessResult>(res);
    if (auto value = parse_script_output(done.out)) return {std::move(*value)};
    return {invalid_answer_message(name, done.err)};
}

namespace {
std::atomic<unsigned> g_result_counter{0};

// Name, hyphen, milliseconds; a per-process counter keeps two runs started in the same
// millisecond apart.
fs::path new_result_path(const fs::path& folder, std::string_view name) {
    // The first call gives n = 0 and no suffix ("optimize-1718000000000.out.json"), the next adds
    // "-1"; the counter never repeats within the process.
    unsigned n = g_result_counter.fetch_add(1);
    // Appended piece by piece: GCC 12 at -O3 misreads "a" + b temporaries as overlapping
    // copies (its bug 105329) and -Werror would stop the build.
    std::string file(name);
    file.append("-").append(std::to_string(platform::now_ms()));
    if (n) file.append("-").append(std::to_string(n));
    file.append(".out.json");
    return folder / platform::path_from_utf8(file);
}

std::optional<std::string> read_whole(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(f), {});
}
}  // namespace

RunOutcome run_script_elevated(const ScriptLibrary& lib, const fs::path& data_folder, std::string_view name,
                               const json& args) {
    const ScriptEntry* entry = lookup_script(lib, name);
    if (!entry) return {std::string(kUnknownScript)};
    const fs::path folder = result_folder(data_folder);
    std::error_code ec;
    // Errors are ignored: if the folder cannot be made, no result file appears and the run ends as
    // cancelled or with kNoElevatedResult.
    fs::create_directories(folder, ec);
    const fs::path result_path = new_result_path(folder, name);
    auto command = packed_launch_command(lib, *entry, args, result_path);
    if (!command) return {std::string(kTooLargeMessage)};

    platform::ProcessSpec job;
    job.program = platform::powershell_program();
    job.args = powershell_args(*command);
    auto res = platform::run_process(job);
    if (auto* err = std::get_if<platform::SystemError>(&res)) return {err->text()};
    const std::string outer = utf8_sanitize(std::get<platform::ProcessResult>(res).out);

    if (auto bytes = read_whole(result_path)) {
        // Removed before parsing, so even an unreadable result file does not stay behind.
        fs::remove(result_path, ec);
        if (auto value = parse_script_output(*bytes)) return {std::move(*value)};
    }
    // Consulted only when there is no usable result file, so a real script result always wins over
    // the wrapper's text.
    if (outer.find("cancelled") != std::string::npos) return {cancelled_value()};
    return {std::string(kNoElevatedResult)};
}

}  // namespace kx
