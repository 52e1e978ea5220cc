// A small Windows program that the platform tests start as a child. Each mode reports
// one thing the child saw, written raw to standard output so that neither the C
// runtime's text mode nor a code page can alter it.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/single_instance.hpp"

namespace {

std::string utf8(const wchar_t* s) {
    int n = ::WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(static_cast<std::size_t>(n - 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
    return out;
}

void write_to(DWORD which, const std::string& bytes) {
    HANDLE h = ::GetStdHandle(which);
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD wrote = 0;
        DWORD chunk = static_cast<DWORD>(bytes.size() - done);
        if (!::WriteFile(h, bytes.data() + done, chunk, &wrote, nullptr)) std::exit(90);
        done += wrote;
    }
}

void out(const std::string& bytes) { write_to(STD_OUTPUT_HANDLE, bytes); }

// Byte i of a stream's flood; the two streams use different periods so that a mix-up
// between them shows.
char flood_byte(bool err, std::size_t i) { return static_cast<char>(err ? i % 241 : i % 251); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    std::wstring mode = argv[1];
    if (mode == L"argv") {
        // Each argument followed by NUL, which no argument can contain.
        for (int i = 2; i < argc; ++i) out(utf8(argv[i]) + std::string(1, '\0'));
        return 0;
    }
    if (mode == L"cmdline") {
        out(utf8(::GetCommandLineW()));
        return 0;
    }
    if (mode == L"flood" && argc == 3) {
        // Alternate small writes on both streams: a parent that reads only one stream
        // at a time stalls us once the other pipe's buffer is full.
        std::size_t total = std::wcstoul(argv[2], nullptr, 10);
        constexpr std::size_t kChunk = 4096;
        for (std::size_t at = 0; at < total; at += kChunk) {
            std::size_t n = total - at < kChunk ? total - at : kChunk;
            std::string o(n, '\0'), e(n, '\0');
            for (std::size_t i = 0; i < n; ++i) {
                o[i] = flood_byte(false, at + i);
                e[i] = flood_byte(true, at + i);
            }
            out(o);
            write_to(STD_ERROR_HANDLE, e);
        }
        return 0;
    }
    if (mode == L"env") {
        for (int i = 2; i < argc; ++i) {
            DWORD n = ::GetEnvironmentVariableW(argv[i], nullptr, 0);
            if (n == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                out("<unset>");
            } else {
                std::wstring v(n + 1, L'\0');
                n = ::GetEnvironmentVariableW(argv[i], v.data(), n + 1);
                v.resize(n);
                out(utf8(v.c_str()));
            }
            out(std::string(1, '\0'));
        }
        return 0;
    }
    if (mode == L"stdin") {
        // Reads until the end; an input handle that never ends would hang here.
        char buf[4096];
        std::size_t total = 0;
        DWORD got = 0;
        while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buf, sizeof buf, &got, nullptr) && got > 0) total += got;
        out("read=" + std::to_string(total));
        return 0;
    }
    if (mode == L"exit" && argc == 3) return static_cast<int>(std::wcstol(argv[2], nullptr, 10));
    if (mode == L"handle" && argc == 3) {
        // argv[2] is the value of an event handle, set to signalled, in the parent. The
        // child holds a working copy only if the handle was inherited.
        auto h = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(argv[2], nullptr, 16)));
        DWORD flags = 0;
        bool inherited = ::GetHandleInformation(h, &flags) && ::WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
        out(inherited ? "inherited" : "not inherited");
        return 0;
    }
    if (mode == L"touch" && argc == 3) {
        HANDLE f = ::CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f == INVALID_HANDLE_VALUE) return 3;
        DWORD wrote = 0;
        ::WriteFile(f, "started", 7, &wrote, nullptr);
        ::CloseHandle(f);
        return 0;
    }
    if (mode == L"instance" && argc >= 3) {
        // Claims the key in argv[2]; the remaining arguments and our folder are what a
        // second launch hands over.
        kx::platform::LaunchRequest mine;
        for (int i = 3; i < argc; ++i) mine.args.push_back(utf8(argv[i]));
        wchar_t cwd[MAX_PATH * 4];
        DWORD n = ::GetCurrentDirectoryW(MAX_PATH * 4, cwd);
        mine.cwd = n ? utf8(cwd) : "";
        auto r = kx::platform::claim_single_instance(utf8(argv[2]), mine, nullptr);
        if (std::holds_alternative<kx::platform::HandedOver>(r)) out("handed");
        else if (auto* e = std::get_if<kx::platform::SystemError>(&r)) out("error: " + e->text());
        else out("owner");
        return 0;
    }
    return 2;
}
