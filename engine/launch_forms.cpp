/*
 * Builds the PowerShell command texts for both launch forms. The file form reads a script file as
 * UTF-8 and runs it as a script block. The packed form turns the full text into gzip, then base64,
 * inside a bootstrap that undoes both, then UTF-16LE and base64 again; elevation_wrapper refuses
 * anything over kEncodedCommandLimit before wrapping it in a Start-Process -Verb RunAs call.
 */
#include "launch_forms.hpp"

#include "crypto.hpp"
#include "gzip.hpp"
#include "platform/platform.hpp"
#include "text.hpp"

namespace kx {

std::vector<std::string> powershell_args(const std::string& command_text) {
    return {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", command_text};
}

std::string file_launch_command(const std::filesystem::path& script_file) {
    return "& ([scriptblock]::Create([IO.File]::ReadAllText('" + ps_quote(platform::utf8_from_path(script_file)) +
           "', [Text.Encoding]::UTF8)))";
}

std::string packed_full_text(const ScriptLibrary& lib, const ScriptEntry& entry, const json& args,
                             const std::filesystem::path& result_path) {
    // Arguments and result path come first, as single-quoted environment assignments with CRLF
    // line ends, so they are set before the prelude and the script run.
    std::string t = "$env:KX_ARGS = '" + ps_quote(compact_json(args)) + "'\r\n";
    t += "$env:KX_OUT = '" + ps_quote(platform::utf8_from_path(result_path)) + "'\r\n";
    t += lib.prelude;
    t += "\r\n";
    t += entry.text;
    return t;
}

std::string packed_encoded_command(const std::string& full_text) {
    const std::string payload = base64_encode(gzip_compress(full_text));
    const std::string bootstrap =
        "$b=[Convert]::FromBase64String('" + payload +
        "');$m=New-Object IO.MemoryStream(,$b);$z=New-Object "
        "IO.Compression.GZipStream($m,[IO.Compression.CompressionMode]::Decompress);$r=New-Object "
        "IO.StreamReader($z,[Text.Encoding]::UTF8);& ([scriptblock]::Create($r.ReadToEnd()))";
    // -EncodedCommand takes base64 of UTF-16LE text, so each bootstrap character costs two bytes
    // before base64's 4/3 growth; this final length is what the limit is checked against.
    return base64_encode(utf16le_bytes(bootstrap));
}

std::optional<std::string> elevation_wrapper(const std::string& encoded_command) {
    if (encoded_command.size() > kEncodedCommandLimit) return std::nullopt;
    // The wrapper prints 'done' or, when Start-Process throws (such as a refused prompt),
    // 'cancelled'; run_script_elevated searches its output for the latter.
    return "try { Start-Process -FilePath 'powershell.exe' -Verb RunAs -WindowStyle Hidden -Wait -ArgumentList "
           "'-NoProfile -NonInteractive -ExecutionPolicy Bypass -EncodedCommand " +
           encoded_command + "' -ErrorAction Stop; 'done' } catch { 'cancelled' }";
}

std::optional<std::string> packed_launch_command(const ScriptLibrary& lib, const ScriptEntry& entry,
                                                 const json& args, const std::filesystem::path& result_path) {
    return elevation_wrapper(packed_encoded_command(packed_full_text(lib, entry, args, result_path)));
}

}  // namespace kx
