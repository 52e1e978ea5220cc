// Runs one script of a library in a hidden child PowerShell and hands back its JSON
// result unchanged, or a Spanish message saying why there is none. Both entry points
// block for the whole run; callers keep them off the window thread.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "output_parser.hpp"
#include "script_library.hpp"

namespace kx {

// A script's result, or a message for the page.
struct RunOutcome {
    std::variant<json, std::string> v;
    bool ok() const { return v.index() == 0; }
    const json& value() const { return std::get<0>(v); }
    const std::string& message() const { return std::get<1>(v); }
};

inline constexpr const char* kUnknownScript = "script desconocido";
inline constexpr const char* kNoElevatedResult = "la tarea con permiso de administrador no devolvió resultado";

// The value an elevated run gives when Windows refused the permission prompt.
json cancelled_value();

RunOutcome run_script(const ScriptLibrary& lib, std::string_view name, const json& args);
RunOutcome run_script_elevated(const ScriptLibrary& lib, const std::filesystem::path& data_folder,
                               std::string_view name, const json& args);

// "respuesta inválida (<name>): " and the first 300 characters of standard error.
std::string invalid_answer_message(std::string_view name, std::string_view stderr_bytes);

}  // namespace kx
