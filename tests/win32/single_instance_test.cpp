// The single instance across real processes: a later launch reaches the owner with its
// arguments and folder, and the owner drops anything that is not a well-formed
// hand-over from its own user.
#include <windows.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/single_instance.hpp"
#include "platform/win32/single_instance.hpp"
#include "platform/win32/wide.hpp"
#include "support.hpp"

namespace kx::platform {
namespace {

// A key of our own for each test, so that runs in parallel never meet.
std::string unique_key(const char* tag) {
    // The process id keeps test programs running side by side apart, and the millisecond tick
    // keeps tests within one program apart, giving keys such as "kx.test.handover.4120.98765432".
    return std::string("kx.test.") + tag + "." + std::to_string(::GetCurrentProcessId()) + "." +
           std::to_string(::GetTickCount64());
}

// Gathers the requests that the owner's sink delivers, possibly from another thread, under one
// mutex, so a test can block until hand-overs arrive and then check that no extra one came.
class Inbox {
public:
    // The returned function captures this, so the Inbox must outlive any claim that calls it; each
    // request is appended in arrival order and wakes every waiter.
    std::function<void(LaunchRequest)> sink() {
        return [this](LaunchRequest r) {
            std::lock_guard<std::mutex> lock(m_);
            got_.push_back(std::move(r));
            cv_.notify_all();
        };
    }
    // Waits (bounded, so a lost message fails rather than hangs) for n requests.
    std::vector<LaunchRequest> wait_for(std::size_t n) {
        std::unique_lock<std::mutex> lock(m_);
        // The predicate guards against spurious wakeups; on timeout the shorter vector comes back
        // and the caller's size assertion fails.
        cv_.wait_for(lock, std::chrono::seconds(20), [&] { return got_.size() >= n; });
        // Returns a copy, so the caller reads it after the lock is released.
        return got_;
    }
    std::size_t count() {
        std::lock_guard<std::mutex> lock(m_);
        return got_.size();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<LaunchRequest> got_;
};

// Starts the helper child in "instance" mode with the key followed by the extra arguments and
// returns what it printed, which the tests compare with "owner" or "handed"; a start failure
// becomes text that fails that comparison instead of throwing.
std::string run_instance_child(const std::string& key, std::vector<std::string> args) {
    ProcessSpec request{test::utf8(test::child_exe()), {"instance", key}, {}, false};
    request.args.insert(request.args.end(), args.begin(), args.end());
    auto r = run_process(request);
    if (auto* e = std::get_if<SystemError>(&r)) return "did not start: " + e->text();
    return std::get<ProcessResult>(r).out;
}

std::string current_dir() {
    // n counts the wide characters written, without the terminator, so the view excludes it.
    wchar_t buf[MAX_PATH * 4];
    DWORD n = ::GetCurrentDirectoryW(MAX_PATH * 4, buf);
    return win32::narrow(std::wstring_view(buf, n));
}

TEST(SingleInstance, LaterLaunchHandsItsArgumentsToTheOwner) {
    const std::string key = unique_key("handover");
    Inbox inbox;
    auto claim = claim_single_instance(key, {}, inbox.sink());
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<InstanceClaim>>(claim));

    // A URL-like argument, one with a space, one with non-ASCII letters and quotes, and an empty
    // one must all survive command-line quoting and the hand-over unchanged.
    const std::vector<std::string> args = {"vorquel-mantenimiento:open?page=limpieza", "two words", "ñandú \"q\"", ""};
    EXPECT_EQ(run_instance_child(key, args), "handed");
    EXPECT_EQ(run_instance_child(key, {"--tray"}), "handed");

    // Each child has ended before the next starts, so the first request holds the first child's
    // arguments.
    auto got = inbox.wait_for(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].args, args);
    EXPECT_EQ(got[0].cwd, current_dir());
    EXPECT_EQ(got[1].args, std::vector<std::string>{"--tray"});
}

TEST(SingleInstance, TheKeyIsFreeAgainOnceTheOwnerLetsGo) {
    const std::string key = unique_key("release");
    // Nobody holds it: the child becomes the owner (and gives it up when it ends).
    EXPECT_EQ(run_instance_child(key, {}), "owner");
    {
        // Held only inside this block and released at its closing brace, so the next child finds
        // the key free again.
        auto claim = claim_single_instance(key, {}, nullptr);
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<InstanceClaim>>(claim));
        EXPECT_EQ(run_instance_child(key, {"x"}), "handed");
    }
    EXPECT_EQ(run_instance_child(key, {}), "owner");
    // Another key is another instance.
    auto claim = claim_single_instance(key, {}, nullptr);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<InstanceClaim>>(claim));
    EXPECT_EQ(run_instance_child(key + ".other", {}), "owner");
}

// Writes raw bytes to the owner's pipe as a misbehaving peer would; true when the owner
// answered with its acknowledgement.
bool raw_send(const std::wstring& pipe_name, const std::string& bytes) {
    HANDLE h = INVALID_HANDLE_VALUE;
    // Up to 100 tries; when every pipe instance is busy, CreateFileW fails and WaitNamedPipeW
    // waits up to 100 ms for one to free.
    for (int i = 0; i < 100 && h == INVALID_HANDLE_VALUE; ++i) {
        h = ::CreateFileW(pipe_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) ::WaitNamedPipeW(pipe_name.c_str(), 100);
    }
    if (h == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "could not open the pipe: " << ::GetLastError();
        return false;
    }
    DWORD n = 0;
    ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    char ack = 0;
    // Any single byte read counts as the acknowledgement; a closed pipe or a failed read gives
    // false.
    bool acked = ::ReadFile(h, &ack, 1, &n, nullptr) && n == 1;
    ::CloseHandle(h);
    return acked;
}

// Prefixes a 4-byte little-endian length that need not match the body, e.g. 300 becomes bytes 0x2C
// 0x01 0x00 0x00.
std::string framed(const std::string& body, std::uint32_t claimed_size) {
    std::string m;
    for (int i = 0; i < 4; ++i) m.push_back(static_cast<char>((claimed_size >> (8 * i)) & 0xFF));
    return m + body;
}
std::string framed(const std::string& body) { return framed(body, static_cast<std::uint32_t>(body.size())); }

TEST(SingleInstance, OwnerDropsMalformedHandOversAndKeepsServing) {
    const std::string key = unique_key("malformed");
    Inbox inbox;
    auto claim = claim_single_instance(key, {}, inbox.sink());
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<InstanceClaim>>(claim));
    auto names = win32::instance_names(key);
    ASSERT_TRUE(names);

    const std::string good = win32::encode_launch({{"a"}, "C:\\"});
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each case breaks one rule: a length over the limit, a huge length, a length promising more
    // bytes than are sent, a body that is not JSON, bad UTF-8, the wrong JSON shape, and a header
    // only two bytes long.
    const Case cases[] = {
        {"size above the limit", framed(std::string(16, 'x'), static_cast<std::uint32_t>(win32::kMaxLaunchBytes + 1))},
        {"absurd size", framed(std::string(16, 'x'), 0xFFFFFFF0u)},
        {"shorter than announced", framed(good, static_cast<std::uint32_t>(good.size() + 100))},
        {"not JSON", framed("hello")},
        {"ill-formed UTF-8", framed("{\"args\":[\"\xC3\x28\"],\"cwd\":\"\"}")},
        {"wrong form", framed("{\"args\":\"a\",\"cwd\":\"\"}")},
        {"header cut short", std::string("\x05\x00", 2)},
    };
    for (const auto& c : cases) EXPECT_FALSE(raw_send(names->pipe, c.bytes)) << c.what;
    // The same pipe still takes a good one, from a raw peer and from a real launch.
    EXPECT_TRUE(raw_send(names->pipe, framed(good)));
    EXPECT_EQ(run_instance_child(key, {"after"}), "handed");
    auto got = inbox.wait_for(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].args, std::vector<std::string>{"a"});
    EXPECT_EQ(got[1].args, std::vector<std::string>{"after"});
    // After the wait, this confirms that none of the malformed messages reached the sink late.
    EXPECT_EQ(inbox.count(), 2u);
}

TEST(SingleInstance, NamesAreLocalAndCarryTheUser) {
    auto names = win32::instance_names("ar.com.vorquel.mantenimiento");
    ASSERT_TRUE(names);
    // Both names start with the key followed by the user's SID text, the mutex in the Local
    // namespace and the pipe under \\.\pipe\.
    EXPECT_EQ(names->mutex.rfind(L"Local\\ar.com.vorquel.mantenimiento.S-1-", 0), 0u) << win32::narrow(names->mutex);
    EXPECT_EQ(names->pipe.rfind(L"\\\\.\\pipe\\ar.com.vorquel.mantenimiento.S-1-", 0), 0u) << win32::narrow(names->pipe);
    // A backslash in a key cannot reach into another namespace.
    auto odd = win32::instance_names("a\\b");
    ASSERT_TRUE(odd);
    // Searching from index 6, past "Local\", finds no backslash, so the key's own backslash did
    // not pass into the name.
    EXPECT_EQ(odd->mutex.find(L'\\', 6), std::wstring::npos);
}

TEST(SingleInstance, MessageDecodingAcceptsOnlyTheExactForm) {
    // Non-ASCII arguments, an empty argument and a path with backslashes must come back unchanged.
    LaunchRequest r{{"x", "ñ", ""}, "C:\\Users\\Zoë"};
    auto back = win32::decode_launch(win32::encode_launch(r));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->args, r.args);
    EXPECT_EQ(back->cwd, r.cwd);

    const char* bad[] = {
        "",
        "[]",
        "{\"args\":[],\"cwd\":\"\"} trailing",
        "{\"args\":[\"\\ud800\"],\"cwd\":\"\"}",  // unpaired surrogate
        "{\"args\":[1],\"cwd\":\"\"}",
        "{\"args\":[]}",
        "{\"cwd\":\"\"}",
        "{\"args\":[],\"cwd\":null}",
        "{\"args\":[],\"cwd\":\"\",\"extra\":1}",
    };
    for (const char* b : bad) EXPECT_FALSE(win32::decode_launch(b)) << b;
    // Text one byte over the limit is refused even though it holds only spaces.
    EXPECT_FALSE(win32::decode_launch(std::string(win32::kMaxLaunchBytes + 1, ' ')));
}

}  // namespace
}  // namespace kx::platform
