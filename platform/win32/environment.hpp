// The environment block handed to a child: a copy of ours with the run's variables
// added. Windows names are case-insensitive, so an added "kx_args" replaces "KX_ARGS".
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kx::platform::win32 {

// `current` is a block as GetEnvironmentStringsW gives it (NAME=value entries, each
// ending in NUL, the block ending in an empty entry). The result has the same form,
// sorted by name without regard to case as CreateProcessW expects. Nothing when an
// added name is empty or holds '=' or NUL, or a value holds NUL: such a pair would
// silently set some other variable or cut the block short.
std::optional<std::wstring> merged_environment_block(
    const wchar_t* current, const std::vector<std::pair<std::wstring, std::wstring>>& extra);

}  // namespace kx::platform::win32
