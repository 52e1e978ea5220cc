// The host's process from entry to end.
#pragma once

#include <string>
#include <vector>

namespace kx {

// Runs the program with its command-line arguments (UTF-8, without the program name)
// and gives the process exit code.
int run_application(const std::vector<std::string>& args);

}  // namespace kx
