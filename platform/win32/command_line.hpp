// Building a CreateProcessW command line from separate arguments. Windows passes one
// string; the child's runtime (the MSVC rules, which CommandLineToArgvW follows too)
// splits it again, so each argument is quoted so that the split gives it back intact.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::platform::win32 {

// One argument, quoted only when it needs it: empty, or holding a space, tab, newline,
// vertical tab or double quote. Backslashes are doubled only where they precede a quote.
std::wstring quote_argument(std::wstring_view arg);

// The program name followed by each argument. The program is split by simpler rules
// (quotes toggle, backslashes are literal), so it is only wrapped in quotes; a name
// holding a double quote cannot be expressed and gives nothing.
// With `verbatim` the arguments are joined by single spaces exactly as given.
std::optional<std::wstring> build_command_line(std::wstring_view program, const std::vector<std::wstring>& args,
                                               bool verbatim = false);

}  // namespace kx::platform::win32
