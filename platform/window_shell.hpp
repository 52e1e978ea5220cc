// The desktop window shell: the main window with the page, the channel that carries page
// calls to the host, the "open-page" event, and the event loop that is the window thread.
// Windows hosts the page in WebView2; the Linux stand-in serves it over a loopback bridge.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "png.hpp"

namespace kx::platform {

// Delivers the answer of one page call: ok=true with a value, or ok=false with an error
// string. Callable from any thread, exactly once.
using Reply = std::function<void(bool ok, nlohmann::json value)>;

struct ShellHandlers {
    // A page call, on the window thread.
    std::function<void(const std::string& cmd, const nlohmann::json& args, Reply reply)> invoke;
    // A second launch handed over its arguments and working directory, on the window thread.
    std::function<void(std::vector<std::string> args, std::string cwd)> second_launch;
    // Once on the window thread after the shell is built, before any call is served.
    std::function<void()> setup;
    // A file of the embedded page by its path relative to the page root ("index.html").
    std::function<std::optional<std::string_view>(std::string_view path)> page_file;
};

class WindowShell {
public:
    virtual ~WindowShell() = default;
    // Runs the event loop on the calling thread until exit(); gives the exit code.
    virtual int run() = 0;
    // Runs fn on the window thread, after what is already queued.
    virtual void post(std::function<void()> fn) = 0;
    // Sends an event with a JSON payload to every window of the page.
    virtual void emit(const std::string& event, const nlohmann::json& payload) = 0;
    // Ends the event loop with this exit code.
    virtual void exit(int code) = 0;

    // The main window: show restores and focuses it; closing hides it.
    virtual void show_main() = 0;
    virtual void hide_main() = 0;
    virtual void minimize_main() = 0;
    virtual bool toggle_max_main() = 0;
    virtual bool is_max_main() const = 0;
    // Whether the main window is visible, and whether it is minimised; false when the
    // shell cannot tell (a shell without a main window).
    virtual bool is_visible_main() const { return false; }
    virtual bool is_minimized_main() const { return false; }
    // The main window's icon (title bar, task bar, Alt+Tab). A refused change is ignored.
    virtual void set_main_icon(const RgbaImage& icon) = 0;
};

// How deeply the JSON text of one page call may nest, the call's own object counting as
// the first level. The page's deepest call, config_set of the settings document, needs a
// handful of levels; copying, comparing and writing JSON recurse once per level, so a call
// nested hundreds of thousands of levels deep would end the host on a stack overflow
// (Windows gives a thread 1 MiB of stack).
inline constexpr int kMaxCallNesting = 64;

struct CallJson {
    nlohmann::json value;   // discarded when the text is not JSON
    bool too_deep = false;  // nested beyond kMaxCallNesting; `value` then lacks the deeper levels
};

// Reads the JSON text of one page call. Levels beyond kMaxCallNesting are never built,
// so no depth of text can overflow the stack here or later; a caller refuses a call that
// is too deep with too_deep_message(), before anything runs.
CallJson read_call_json(std::string_view text);
std::string too_deep_message();

// The shell of this platform. Throws std::runtime_error with a description when it
// cannot be built.
std::unique_ptr<WindowShell> make_window_shell(ShellHandlers handlers);

}  // namespace kx::platform
