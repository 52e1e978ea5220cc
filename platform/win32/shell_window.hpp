// The Windows window shell apart from the browser inside it, so that the window itself
// (frame, size, closing, the hop to the window thread) is testable under Wine, which
// has no WebView2. The product builds it with the WebView2 page view; tests give it a
// stand-in view and a message sink that records instead of showing a message box.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "../window_shell.hpp"

namespace kx::platform::win32 {

// The browser in the main window. Every call comes on the window thread.
class PageView {
public:
    virtual ~PageView() = default;
    virtual void navigate_start() = 0;                   // load the page (after setup)
    virtual void resize(const RECT& bounds) = 0;         // client pixels of the main window
    virtual void post_json(const std::string& json) = 0;  // a message to the page
    virtual void focus() = 0;
    virtual void parent_moved() = 0;
    // The runtime draws the page's CSS app-region as the caption (drag, double click).
    virtual bool handles_drag_region() const = 0;
};

struct PageViewEvents {
    // A message of the page: the posting document's address and the message as JSON.
    std::function<void(const std::string& source, const std::string& json)> message;
    std::function<std::optional<std::string_view>(std::string_view path)> page_file;
};

// Builds the view inside `parent`; throws BrowserUnavailable or another exception.
using PageViewFactory = std::function<std::unique_ptr<PageView>(HWND parent, PageViewEvents events)>;

// Tells the user something went wrong before any window could show it (a message box in
// the product).
using MessageSink = std::function<void(const std::string& caption, const std::string& text)>;

std::unique_ptr<PageView> make_webview2_view(HWND parent, PageViewEvents events);
void message_box_sink(const std::string& caption, const std::string& text);

std::unique_ptr<WindowShell> make_win32_shell(ShellHandlers handlers, PageViewFactory view, MessageSink sink);

// The main window of a shell made here (tests inspect it).
HWND main_window_of(WindowShell& shell);

// Logical sizes of the main window's inner (client) area.
inline constexpr int kMainWidth = 1060, kMainHeight = 720, kMinWidth = 880, kMinHeight = 600;
inline constexpr COLORREF kMainBackground = RGB(0x0B, 0x14, 0x30);

}  // namespace kx::platform::win32
