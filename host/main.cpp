// Entry point: hands the arguments, as UTF-8, to the application.
#include <cstdio>
#include <cstdlib>

#include "application.hpp"

// Script runs may still be going on their workers when the program ends; ending the
// process without running static destructors keeps them from touching freed state.
[[noreturn]] static void end_process(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

#ifdef _WIN32
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string s(n > 0 ? n - 1 : 0, '\0');
        if (n > 1) WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, s.data(), n, nullptr, nullptr);
        args.push_back(std::move(s));
    }
    end_process(kx::run_application(args));
}
#else
int main(int argc, char** argv) { end_process(kx::run_application({argv + 1, argv + argc})); }
#endif
