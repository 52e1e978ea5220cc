// UTF-8 <-> UTF-16 at the edge of the Windows layer. Everything above platform.hpp
// speaks UTF-8; every W function below it wants UTF-16. Invalid input in either
// direction becomes U+FFFD rather than an error: a path with a lone surrogate must
// still produce some text for a message, and a bad byte in an argument must not stop
// a run.
#pragma once

#include <string>
#include <string_view>

namespace kx::platform::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace kx::platform::win32
