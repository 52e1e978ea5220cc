// The table of scripts carried in the program, where they are written on disk, and the
// pictures written beside them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

struct ScriptEntry {
    std::string_view name;  // lower case with underscores, compared byte for byte
    std::string_view text;  // UTF-8 PowerShell, LF line ends, first line a comment
};

struct LibraryFile {
    std::string_view name;   // file name inside the data folder
    std::string_view bytes;
};

struct ScriptLibrary {
    std::string_view prelude;
    std::vector<ScriptEntry> scripts;   // table order
    std::vector<LibraryFile> pictures;  // written beside the scripts
};

// The product's own library (scripts and pictures built into the executable).
const ScriptLibrary& product_library();

const ScriptEntry* lookup_script(const ScriptLibrary& lib, std::string_view name);

std::filesystem::path script_folder(const std::filesystem::path& data_folder);
std::filesystem::path result_folder(const std::filesystem::path& data_folder);
std::filesystem::path script_file_path(const std::filesystem::path& data_folder, std::string_view name);

// UTF-8 byte-order mark, prelude, CR LF, script text.
std::string script_file_content(const ScriptLibrary& lib, const ScriptEntry& entry);

// Writes every script and picture into the data folder, replacing older copies.
// Best effort: a file that cannot be written is skipped and the rest still written.
void write_script_files(const ScriptLibrary& lib, const std::filesystem::path& data_folder);

}  // namespace kx
