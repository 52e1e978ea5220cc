// Single instance on Windows. Ownership is a named mutex under Local\ (per session);
// the hand-over is a named pipe that only this user can open, served by a listener
// thread of the owner. Both ends check that the process at the other end runs as the
// same user, so a squatter of another account can neither receive nor inject launches.
#include "single_instance.hpp"

#include <windows.h>
#include <sddl.h>

#include <atomic>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>

#include "wide.hpp"

namespace kx::platform {

namespace {

using win32::InstanceNames;
using win32::kMaxLaunchBytes;
using win32::narrow;
using win32::widen;

constexpr char kAck = 0x01;
constexpr DWORD kIoTimeoutMs = 2000;    // a peer that stalls longer than this is dropped
constexpr DWORD kConnectWaitMs = 5000;  // an owner still starting up gets this long to listen

struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    explicit Handle(HANDLE v) : h(v == INVALID_HANDLE_VALUE ? nullptr : v) {}
    Handle(Handle&& o) noexcept : h(o.h) { o.h = nullptr; }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle& operator=(Handle&& o) noexcept {
        std::swap(h, o.h);
        return *this;
    }
    ~Handle() {
        if (h) ::CloseHandle(h);
    }
};

// The user SID of a process's token, as a string; nothing when it cannot be read.
std::optional<std::wstring> process_user_sid(HANDLE process) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return std::nullopt;
    Handle t(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) return std::nullopt;
    std::string buf(size, '\0');
    if (!::GetTokenInformation(token, TokenUser, buf.data(), size, &size)) return std::nullopt;
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid, &text)) return std::nullopt;
    std::wstring sid(text);
    ::LocalFree(text);
    return sid;
}

bool peer_is_same_user(ULONG pid, const std::wstring& my_sid) {
    Handle p(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!p.h) return false;
    auto sid = process_user_sid(p.h);
    return sid && *sid == my_sid;
}

// Overlapped transfer of exactly n bytes, given up when `stop` is set or the time runs out.
bool transfer(HANDLE pipe, bool write, char* data, DWORD n, HANDLE stop) {
    Handle ev(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!ev.h) return false;
    const ULONGLONG deadline = ::GetTickCount64() + kIoTimeoutMs;
    DWORD done = 0;
    while (done < n) {
        OVERLAPPED ov{};
        ov.hEvent = ev.h;
        ::ResetEvent(ev.h);
        BOOL ok = write ? ::WriteFile(pipe, data + done, n - done, nullptr, &ov)
                        : ::ReadFile(pipe, data + done, n - done, nullptr, &ov);
        if (!ok && ::GetLastError() != ERROR_IO_PENDING) return false;
        ULONGLONG now = ::GetTickCount64();
        DWORD wait_ms = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        HANDLE waits[2] = {ev.h, stop};
        DWORD w = ::WaitForMultipleObjects(stop ? 2 : 1, waits, FALSE, wait_ms);
        DWORD got = 0;
        if (w != WAIT_OBJECT_0) {
            ::CancelIoEx(pipe, &ov);
            ::GetOverlappedResult(pipe, &ov, &got, TRUE);
            return false;
        }
        if (!::GetOverlappedResult(pipe, &ov, &got, FALSE)) return false;
        done += got;
    }
    return true;
}

// Waits for the peer to close its end, so that nothing we wrote is discarded by our
// disconnect before it was read.
void await_close(HANDLE pipe, HANDLE stop) {
    char c;
    while (transfer(pipe, false, &c, 1, stop)) {
    }
}

std::optional<LaunchRequest> receive(HANDLE pipe, HANDLE stop) {
    unsigned char head[4];
    if (!transfer(pipe, false, reinterpret_cast<char*>(head), 4, stop)) return std::nullopt;
    const std::uint32_t size = head[0] | (head[1] << 8) | (head[2] << 16) | (std::uint32_t(head[3]) << 24);
    if (size > kMaxLaunchBytes) return std::nullopt;
    std::string body(size, '\0');
    if (size > 0 && !transfer(pipe, false, body.data(), size, stop)) return std::nullopt;
    auto request = win32::decode_launch(body);
    if (!request) return std::nullopt;
    char ack = kAck;
    if (!transfer(pipe, true, &ack, 1, stop)) return std::nullopt;
    await_close(pipe, stop);
    return request;
}

class WinInstanceClaim final : public InstanceClaim {
public:
    WinInstanceClaim(Handle mutex, Handle pipe, std::wstring sid, std::function<void(LaunchRequest)> on_launch)
        : mutex_(std::move(mutex)),
          pipe_(std::move(pipe)),
          stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          sid_(std::move(sid)),
          on_launch_(std::move(on_launch)) {
        listener_ = std::thread([this] { listen(); });
    }
    ~WinInstanceClaim() override {
        ::SetEvent(stop_.h);
        if (listener_.joinable()) listener_.join();
    }

private:
    void listen() {
        Handle ev(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        for (;;) {
            OVERLAPPED ov{};
            ov.hEvent = ev.h;
            ::ResetEvent(ev.h);
            bool connected = ::ConnectNamedPipe(pipe_.h, &ov) != 0;
            DWORD e = connected ? ERROR_SUCCESS : ::GetLastError();
            if (!connected && e == ERROR_PIPE_CONNECTED) connected = true;
            if (!connected && e == ERROR_IO_PENDING) {
                HANDLE waits[2] = {ev.h, stop_.h};
                DWORD w = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
                DWORD ignored = 0;
                if (w != WAIT_OBJECT_0) {
                    ::CancelIoEx(pipe_.h, &ov);
                    ::GetOverlappedResult(pipe_.h, &ov, &ignored, TRUE);
                    return;
                }
                connected = ::GetOverlappedResult(pipe_.h, &ov, &ignored, FALSE) != 0;
            }
            if (::WaitForSingleObject(stop_.h, 0) == WAIT_OBJECT_0) return;
            std::optional<LaunchRequest> request;
            ULONG client = 0;
            if (connected && ::GetNamedPipeClientProcessId(pipe_.h, &client) && peer_is_same_user(client, sid_))
                request = receive(pipe_.h, stop_.h);
            ::DisconnectNamedPipe(pipe_.h);
            if (!connected && e != ERROR_IO_PENDING && e != ERROR_NO_DATA) ::Sleep(50);  // never spin on a broken pipe
            if (request && on_launch_) {
                try {
                    on_launch_(std::move(*request));
                } catch (...) {
                    // A failing handler must not end the listening.
                }
            }
        }
    }

    Handle mutex_;
    Handle pipe_;
    Handle stop_;
    std::wstring sid_;
    std::function<void(LaunchRequest)> on_launch_;
    std::thread listener_;
};

std::optional<SystemError> hand_over(const InstanceNames& names, const std::wstring& my_sid,
                                     const LaunchRequest& mine) {
    const ULONGLONG deadline = ::GetTickCount64() + kConnectWaitMs;
    Handle pipe;
    for (;;) {
        // Identification only: a server may learn who we are but never act as us.
        pipe = Handle(::CreateFileW(names.pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
        if (pipe.h) break;
        DWORD e = ::GetLastError();
        if (::GetTickCount64() >= deadline) return system_error(e);
        if (e == ERROR_PIPE_BUSY) {
            ::WaitNamedPipeW(names.pipe.c_str(), 250);
        } else if (e == ERROR_FILE_NOT_FOUND) {
            ::Sleep(50);  // the owner holds the mutex but is not listening yet
        } else {
            return system_error(e);
        }
    }
    ULONG server = 0;
    if (!::GetNamedPipeServerProcessId(pipe.h, &server) || !peer_is_same_user(server, my_sid))
        return system_error(ERROR_ACCESS_DENIED);
    std::string body = win32::encode_launch(mine);
    if (body.size() > kMaxLaunchBytes) return system_error(ERROR_INVALID_DATA);
    std::string message;
    for (int i = 0; i < 4; ++i) message.push_back(static_cast<char>((body.size() >> (8 * i)) & 0xFF));
    message += body;
    if (!transfer(pipe.h, true, message.data(), static_cast<DWORD>(message.size()), nullptr))
        return system_error(::GetLastError() ? ::GetLastError() : ERROR_TIMEOUT);
    char ack = 0;
    if (!transfer(pipe.h, false, &ack, 1, nullptr) || ack != kAck) return system_error(ERROR_INVALID_DATA);
    return std::nullopt;
}

}  // namespace

namespace win32 {

std::optional<InstanceNames> instance_names(std::string_view key) {
    auto sid = process_user_sid(::GetCurrentProcess());
    if (!sid) return std::nullopt;
    DWORD session = 0;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
    std::wstring k = widen(key);
    for (auto& c : k)
        if (c == L'\\') c = L'_';  // a backslash would open a sub-namespace
    const std::wstring base = k + L"." + *sid;
    return InstanceNames{L"Local\\" + base + L".instance",
                         L"\\\\.\\pipe\\" + base + L"." + std::to_wstring(session) + L".instance"};
}

std::string encode_launch(const LaunchRequest& request) {
    nlohmann::json j = {{"args", request.args}, {"cwd", request.cwd}};
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<LaunchRequest> decode_launch(std::string_view body) {
    if (body.size() > kMaxLaunchBytes) return std::nullopt;
    // The parser refuses ill-formed UTF-8 and unpaired surrogate escapes.
    nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.size() != 2) return std::nullopt;
    auto args = j.find("args");
    auto cwd = j.find("cwd");
    if (args == j.end() || cwd == j.end() || !args->is_array() || !cwd->is_string()) return std::nullopt;
    LaunchRequest r;
    for (const auto& a : *args) {
        if (!a.is_string()) return std::nullopt;
        r.args.push_back(a.get<std::string>());
    }
    r.cwd = cwd->get<std::string>();
    return r;
}

}  // namespace win32

std::variant<std::unique_ptr<InstanceClaim>, HandedOver, SystemError> claim_single_instance(
    const std::string& key, const LaunchRequest& mine, std::function<void(LaunchRequest)> on_launch) {
    auto names = win32::instance_names(key);
    auto sid = process_user_sid(::GetCurrentProcess());
    if (!names || !sid) return system_error(::GetLastError() ? ::GetLastError() : ERROR_ACCESS_DENIED);

    Handle mutex(::CreateMutexW(nullptr, FALSE, names->mutex.c_str()));
    DWORD e = ::GetLastError();
    if (!mutex.h) return system_error(e);
    if (e == ERROR_ALREADY_EXISTS) {
        if (auto err = hand_over(*names, *sid, mine)) return *err;
        return HandedOver{};
    }

    // Only this user (and nobody from the network) may open the pipe.
    const std::wstring sddl = L"D:P(A;;GA;;;" + *sid + L")";
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
        return system_error(::GetLastError());
    SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
    // FIRST_PIPE_INSTANCE: if someone already serves this name, we must not share it.
    Handle pipe(::CreateNamedPipeW(names->pipe.c_str(),
                                   PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                   4096, 64 * 1024, 0, &sa));
    e = ::GetLastError();
    ::LocalFree(sd);
    if (!pipe.h) return system_error(e);
    return std::unique_ptr<InstanceClaim>(
        new WinInstanceClaim(std::move(mutex), std::move(pipe), std::move(*sid), std::move(on_launch)));
}

}  // namespace kx::platform
