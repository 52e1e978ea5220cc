// Child processes on Windows. The child sees only the handles we mean it to: a handle
// list limits inheritance to its three standard handles, so a run started on another
// thread at the same moment cannot inherit our pipe ends and hold them open (which
// would keep our reads from ever seeing the end of the stream).
#include <windows.h>

#include <string>
#include <thread>

#include "../platform.hpp"
#include "command_line.hpp"
#include "environment.hpp"
#include "wide.hpp"

namespace kx::platform {

namespace {

using win32::narrow;
using win32::widen;

struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    explicit Handle(HANDLE v) : h(v == INVALID_HANDLE_VALUE ? nullptr : v) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    void reset() {
        if (h) ::CloseHandle(h);
        h = nullptr;
    }
};

struct AttributeList {
    std::string storage;
    LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
    ~AttributeList() {
        if (list) ::DeleteProcThreadAttributeList(list);
    }
};

SystemError last_error() { return system_error(::GetLastError()); }

SystemError invalid_parameter() { return system_error(ERROR_INVALID_PARAMETER); }

bool has_nul(const std::string& s) { return s.find('\0') != std::string::npos; }

// Reads until the writer side is gone; a broken pipe is the normal end.
void drain(HANDLE pipe, std::string& sink) {
    char buf[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(pipe, buf, sizeof buf, &got, nullptr)) break;
        if (got == 0) continue;  // a zero-byte write on the other side; not the end
        sink.append(buf, got);
    }
}

bool make_pipe(Handle& read_end, Handle& write_end) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE r = nullptr, w = nullptr;
    if (!::CreatePipe(&r, &w, &sa, 0)) return false;
    read_end.h = r;
    write_end.h = w;
    // Our end stays with us.
    return ::SetHandleInformation(r, HANDLE_FLAG_INHERIT, 0) != 0;
}

}  // namespace

std::variant<ProcessResult, SystemError> run_process(const ProcessSpec& request) {
    // A NUL byte cannot travel in a Windows command line or environment block; passing
    // what comes before it would run something other than what was asked.
    if (has_nul(request.program)) return invalid_parameter();
    std::vector<std::wstring> args;
    args.reserve(request.args.size());
    for (const auto& a : request.args) {
        if (has_nul(a)) return invalid_parameter();
        args.push_back(widen(a));
    }
    auto line = win32::build_command_line(widen(request.program), args, request.verbatim_args);
    if (!line) return system_error(ERROR_INVALID_NAME);

    std::optional<std::wstring> env_block;
    if (!request.extra_env.empty()) {
        std::vector<std::pair<std::wstring, std::wstring>> extra;
        for (const auto& [k, v] : request.extra_env) {
            if (has_nul(k) || has_nul(v)) return invalid_parameter();
            extra.emplace_back(widen(k), widen(v));
        }
        LPWCH current = ::GetEnvironmentStringsW();
        env_block = win32::merged_environment_block(current, extra);
        if (current) ::FreeEnvironmentStringsW(current);
        if (!env_block) return invalid_parameter();
    }

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // Reading NUL ends at once, so a child that asks for input never waits for it.
    Handle nul_in(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                0, nullptr));
    if (!nul_in.h) return last_error();

    Handle out_r, out_w, err_r, err_w, nul_out;
    if (request.detached) {
        nul_out.h = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                  OPEN_EXISTING, 0, nullptr);
        if (nul_out.h == INVALID_HANDLE_VALUE) nul_out.h = nullptr;
        if (!nul_out.h) return last_error();
    } else {
        if (!make_pipe(out_r, out_w)) return last_error();
        if (!make_pipe(err_r, err_w)) return last_error();
    }

    HANDLE std_out = request.detached ? nul_out.h : out_w.h;
    HANDLE std_err = request.detached ? nul_out.h : err_w.h;
    HANDLE inherited[3] = {nul_in.h, std_out, std_err};
    const DWORD inherited_count = request.detached ? 2 : 3;  // a handle may appear only once

    AttributeList attrs;
    SIZE_T attr_size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attr_size);
    attrs.storage.resize(attr_size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attrs.storage.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &attr_size)) return last_error();
    attrs.list = list;
    if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                     inherited_count * sizeof(HANDLE), nullptr, nullptr))
        return last_error();

    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = nul_in.h;
    si.StartupInfo.hStdOutput = std_out;
    si.StartupInfo.hStdError = std_err;
    si.lpAttributeList = list;

    DWORD flags = EXTENDED_STARTUPINFO_PRESENT | (request.detached ? DETACHED_PROCESS : CREATE_NO_WINDOW);
    if (env_block) flags |= CREATE_UNICODE_ENVIRONMENT;

    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, so it gets its own buffer.
    std::wstring cmd = *line;
    BOOL started = ::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, flags,
                                    env_block ? env_block->data() : nullptr, nullptr, &si.StartupInfo, &pi);
    if (!started) return last_error();
    Handle process(pi.hProcess), thread(pi.hThread);
    thread.reset();
    // Only the child may hold the writing ends now, so its exit ends our reads.
    nul_in.reset();
    out_w.reset();
    err_w.reset();
    nul_out.reset();

    ProcessResult result;
    if (request.detached) return result;

    std::thread err_reader(drain, err_r.h, std::ref(result.err));
    drain(out_r.h, result.out);
    err_reader.join();

    ::WaitForSingleObject(process.h, INFINITE);
    DWORD code = 0;
    if (::GetExitCodeProcess(process.h, &code)) result.exit_code = static_cast<int>(code);
    return result;
}

}  // namespace kx::platform
