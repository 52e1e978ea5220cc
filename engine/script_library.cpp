/*
 * Builds the on-disk copies of a script library and answers where they live. Scripts are found by
 * exact name; each one is written under the data folder's "ps" subfolder as name plus ".ps1", with
 * the byte-order mark and the library's prelude placed before its own text. Pictures go straight
 * into the data folder. All writes overwrite earlier files.
 */
#include "script_library.hpp"

#include <fstream>
#include <system_error>

#include "platform/platform.hpp"

namespace kx {

namespace fs = std::filesystem;

// Linear scan in table order. The first entry whose name matches byte for byte wins; the result is
// nullptr when none does.
const ScriptEntry* lookup_script(const ScriptLibrary& lib, std::string_view name) {
    for (const auto& e : lib.scripts)
        if (e.name == name) return &e;
    return nullptr;
}

fs::path script_folder(const fs::path& data_folder) { return data_folder / "ps"; }
fs::path result_folder(const fs::path& data_folder) { return data_folder / "tmp"; }

fs::path script_file_path(const fs::path& data_folder, std::string_view name) {
    return script_folder(data_folder) / platform::path_from_utf8(std::string(name) + ".ps1");
}

std::string script_file_content(const ScriptLibrary& lib, const ScriptEntry& entry) {
    // The mark is three bytes and the separator two, which is where the 3 and 2 in the reserve
    // below come from.
    std::string out = "\xEF\xBB\xBF";
    out.reserve(3 + lib.prelude.size() + 2 + entry.text.size());
    out += lib.prelude;
    out += "\r\n";
    out += entry.text;
    return out;
}

namespace {
void write_file(const fs::path& path, std::string_view bytes) {
    // Truncating discards any older, longer copy. A file that cannot be opened is skipped without
    // a report, and write errors are not checked either.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (f) f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
}  // namespace

void write_script_files(const ScriptLibrary& lib, const fs::path& data_folder) {
    std::error_code ec;
    // The error is ignored: if the folder is missing, each script write simply fails to open and
    // is skipped.
    fs::create_directories(script_folder(data_folder), ec);
    for (const auto& e : lib.scripts) write_file(script_file_path(data_folder, e.name), script_file_content(lib, e));
    for (const auto& p : lib.pictures) write_file(data_folder / platform::path_from_utf8(p.name), p.bytes);
}

}  // namespace kx
