// The page inside the main window, through the installed WebView2 runtime. Everything
// here runs on the window thread, which is a single-threaded COM apartment: the
// runtime calls our handlers back on it, so creating the environment and the
// controller means pumping that thread's messages until the callback has come.
#include <windows.h>
#include <shlwapi.h>

#include <chrono>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "../platform.hpp"
#include "page_bridge.hpp"
#include "shell_window.hpp"
#include "webview2.hpp"
#include "webview2_runtime.hpp"
#include "wide.hpp"

namespace kx::platform::win32 {

namespace {

using namespace wv2;

// Owning COM pointer that holds at most one reference, released on reset, destruction or put.
// Copying is forbidden so the count stays balanced, and moving leaves the source empty.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    // Adopts p without AddRef, for pointers that already carry a reference, such as new handlers
    // or SHCreateMemStream results.
    void reset(T* p = nullptr) {
        if (p_) p_->Release();
        p_ = p;
    }
    // Takes another reference to a pointer the caller does not own.
    void share(T* p) {
        // AddRef comes before reset, so sharing the pointer already held does not drop it to zero
        // in between.
        if (p) p->AddRef();
        reset(p);
    }
    // Releases the current pointer first, so an out-parameter call never leaks the old one.
    T** put() {
        reset();
        return &p_;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    template <class U>
    bool query(const GUID& iid, ComPtr<U>& out) const {
        return p_ && SUCCEEDED(p_->QueryInterface(iid, reinterpret_cast<void**>(out.put()))) && out;
    }

private:
    T* p_ = nullptr;
};

// One COM handler around a function: the runtime holds its own references.
template <class I, class... A>
class Handler final : public I {
public:
    Handler(const GUID& iid, std::function<HRESULT(A...)> fn) : iid_(iid), fn_(std::move(fn)) {}
    // Answers only IUnknown and the one handler interface given at construction.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
            *out = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG n = ::InterlockedDecrement(&refs_);
        // The object deletes itself when the last reference goes, whether ours or the runtime's.
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }
    HRESULT STDMETHODCALLTYPE Invoke(A... args) override {
        try {
            return fn_(args...);
        } catch (...) {
            return E_FAIL;  // nothing may cross back into the runtime
        }
    }

private:
    // Private, so the final Release is the only way a handler is destroyed.
    ~Handler() = default;
    GUID iid_;
    std::function<HRESULT(A...)> fn_;
    // Starts at 1 for the reference make_handler hands to its ComPtr, which adopts it without
    // AddRef.
    LONG refs_ = 1;
};

template <class I, class... A>
ComPtr<I> make_handler(const GUID& iid, std::type_identity_t<std::function<HRESULT(A...)>> fn) {
    ComPtr<I> p;
    p.reset(new Handler<I, A...>(iid, std::move(fn)));
    return p;
}

// A string the runtime allocated, as UTF-8; freed here.
std::string take_string(LPWSTR s) {
    // Null gives an empty string, so a failed getter and an empty value look alike to callers.
    if (!s) return {};
    std::string out = narrow(s);
    ::CoTaskMemFree(s);
    return out;
}

// The HRESULT goes to the system error formatter as its unsigned bit pattern.
std::string hr_text(HRESULT hr) { return system_error(static_cast<std::uint32_t>(hr)).text(); }

// Serves this thread's messages until `done` or the time runs out.
void pump_until(const bool& done, std::chrono::seconds limit, const char* what) {
    // The deadline is absolute, so time spent dispatching messages counts against the limit.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done) {
        // Each wait lasts at most 200 ms or whatever remains, whichever is less.
        // MWMO_INPUTAVAILABLE also wakes on input already queued but not yet removed.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw std::runtime_error(std::string("WebView2 no respondió: ") + what);
        ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(std::min<long long>(left.count(), 200)),
                                      QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG msg;
        // done is checked before each message, so pumping stops as soon as the handler has run.
        while (!done && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // WM_QUIT is reposted before throwing so the outer message loop still receives it.
            if (msg.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(msg.wParam));  // for the real loop
                throw std::runtime_error("la aplicación terminó mientras se abría la ventana");
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

// Owns the environment, controller and view for one parent window; the constructor leaves all
// three non-null or throws.
class WebView2View final : public PageView {
public:
    WebView2View(HWND parent, PageViewEvents events) : parent_(parent), events_(std::move(events)) {
        // Throws BrowserUnavailable before any COM work when no runtime library can be loaded.
        CreateEnvironmentFn create = load_environment_factory();
        // The browser profile lives in a WebView2 folder under the application's data folder.
        const std::wstring profile = (data_folder() / L"WebView2").wstring();

        bool env_done = false;
        HRESULT env_hr = E_PENDING;
        // The handler writes into locals captured by reference, which stay alive while pump_until
        // waits for it on this thread.
        auto on_env = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                                   ICoreWebView2Environment*>(kIidEnvironmentCompleted,
                                                              [&](HRESULT hr, ICoreWebView2Environment* env) {
                                                                  env_hr = hr;
                                                                  env_.share(env);
                                                                  env_done = true;
                                                                  return S_OK;
                                                              });
        // An immediate failure and a failed completion both use the too-old text, so the user gets
        // the message box rather than a bare error.
        HRESULT hr = create(true, 0, profile.c_str(), nullptr, on_env.get());
        if (FAILED(hr))
            throw BrowserUnavailable("WebView2 no pudo crear su entorno: " + hr_text(hr), kRuntimeTooOldText);
        pump_until(env_done, std::chrono::seconds(60), "entorno");
        // A failed completion HRESULT and a null environment both count as failure.
        if (FAILED(env_hr) || !env_)
            throw BrowserUnavailable("WebView2 no pudo crear su entorno: " + hr_text(env_hr), kRuntimeTooOldText);

        bool ctl_done = false;
        HRESULT ctl_hr = E_PENDING;
        auto on_ctl = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                                   ICoreWebView2Controller*>(kIidControllerCompleted,
                                                             [&](HRESULT hr2, ICoreWebView2Controller* c) {
                                                                 ctl_hr = hr2;
                                                                 controller_.share(c);
                                                                 ctl_done = true;
                                                                 return S_OK;
                                                             });
        // Controller failures are plain runtime_errors, not BrowserUnavailable, so they carry no
        // user text.
        hr = env_->CreateCoreWebView2Controller(parent_, on_ctl.get());
        if (FAILED(hr)) throw std::runtime_error("WebView2 no pudo crear la vista: " + hr_text(hr));
        pump_until(ctl_done, std::chrono::seconds(60), "vista");
        if (FAILED(ctl_hr) || !controller_) throw std::runtime_error("WebView2 no pudo crear la vista: " + hr_text(ctl_hr));
        // put() hands get_CoreWebView2 an empty slot, and the reference it returns is adopted by
        // view_.
        if (FAILED(controller_->get_CoreWebView2(view_.put())) || !view_)
            throw std::runtime_error("WebView2 no entregó la vista");

        // Settings are applied before the event handlers are added.
        configure();
        subscribe();
    }

    ~WebView2View() override {
        // After Close, the ComPtr members release view_, controller_ and env_ in that order, the
        // reverse of declaration.
        if (controller_) controller_->Close();
    }

    void navigate_start() override { view_->Navigate(widen(kPageStart).c_str()); }

    void resize(const RECT& bounds) override { controller_->put_Bounds(bounds); }

    // Reaches the page only because web messages are enabled in configure.
    void post_json(const std::string& json) override { view_->PostWebMessageAsJson(widen(json).c_str()); }

    void focus() override { controller_->MoveFocus(0 /* programmatic */); }

    void parent_moved() override { controller_->NotifyParentWindowPositionChanged(); }

    // True only when the runtime offers Settings9 and accepted non-client region support.
    bool handles_drag_region() const override { return drag_region_; }

private:
    void configure() {
        ComPtr<ICoreWebView2Controller2> c2;
        // The background colour is optional; a runtime without Controller2 keeps its default.
        if (controller_.query(kIidController2, c2)) c2->put_DefaultBackgroundColor(Color{255, 0x0B, 0x14, 0x30});
        ComPtr<ICoreWebView2Settings> settings;
        if (SUCCEEDED(view_->get_Settings(settings.put())) && settings) {
            // Web messages stay on for post_json and the message handler, while host objects,
            // status bar, developer tools and zoom are switched off.
            settings->put_IsWebMessageEnabled(TRUE);
            settings->put_AreHostObjectsAllowed(FALSE);
            settings->put_IsStatusBarEnabled(FALSE);
            settings->put_AreDevToolsEnabled(FALSE);
            settings->put_IsZoomControlEnabled(FALSE);
            ComPtr<ICoreWebView2Settings9> s9;
            // drag_region_ stays false unless Settings9 exists and the setting is accepted.
            if (settings.query(kIidSettings9, s9))
                drag_region_ = SUCCEEDED(s9->put_IsNonClientRegionSupportEnabled(TRUE));
        }
        // Made visible only after the settings above are applied.
        controller_->put_IsVisible(TRUE);
    }

    void subscribe() {
        // One token receives every registration, and none is kept, since no handler is removed
        // here.
        EventToken token{};
        auto on_request = make_handler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                                       ICoreWebView2WebResourceRequestedEventArgs*>(
            kIidWebResourceRequested,
            [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) { return serve(args); });
        check(view_->add_WebResourceRequested(on_request.get(), &token), "add_WebResourceRequested");
        // Only requests matching kPageFilter reach serve, from every resource context.
        check(view_->AddWebResourceRequestedFilter(widen(kPageFilter).c_str(), kResourceContextAll),
              "AddWebResourceRequestedFilter");

        // The view never leaves the page's origin, in the top document or in a frame.
        auto stay = make_handler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                                 ICoreWebView2NavigationStartingEventArgs*>(
            kIidNavigationStarting, [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                LPWSTR uri = nullptr;
                // A URI that cannot be read is cancelled too, so only URIs accepted by is_page_uri
                // proceed.
                if (FAILED(args->get_Uri(&uri)) || !is_page_uri(take_string(uri))) args->put_Cancel(TRUE);
                return S_OK;
            });
        check(view_->add_NavigationStarting(stay.get(), &token), "add_NavigationStarting");
        // The same handler object serves both top-level and frame navigations.
        check(view_->add_FrameNavigationStarting(stay.get(), &token), "add_FrameNavigationStarting");

        // No pop-up windows: links leave through the host's own link command.
        auto no_windows = make_handler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                                       ICoreWebView2NewWindowRequestedEventArgs*>(
            kIidNewWindowRequested, [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                // Marking the request handled without supplying a window means none opens.
                args->put_Handled(TRUE);
                return S_OK;
            });
        check(view_->add_NewWindowRequested(no_windows.get(), &token), "add_NewWindowRequested");

        auto on_message = make_handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                                       ICoreWebView2WebMessageReceivedEventArgs*>(
            kIidWebMessageReceived, [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                LPWSTR source = nullptr, text = nullptr;
                // A missing source becomes an empty string, and the message still goes through.
                if (FAILED(args->get_Source(&source))) source = nullptr;
                std::string src = take_string(source);
                // A message that cannot be read as JSON is dropped silently.
                if (FAILED(args->get_WebMessageAsJson(&text))) return S_OK;
                std::string json = take_string(text);
                // The message callback is optional.
                if (events_.message) events_.message(src, json);
                return S_OK;
            });
        check(view_->add_WebMessageReceived(on_message.get(), &token), "add_WebMessageReceived");
    }

    static void check(HRESULT hr, const char* what) {
        // Any refused registration aborts construction, naming the call and its error text.
        if (FAILED(hr)) throw std::runtime_error(std::string("WebView2 rechazó ") + what + ": " + hr_text(hr));
    }

    HRESULT serve(ICoreWebView2WebResourceRequestedEventArgs* args) {
        ComPtr<ICoreWebView2WebResourceRequest> request;
        LPWSTR uri = nullptr;
        // Always returns S_OK; when the request or its URI cannot be read, no response is set.
        if (FAILED(args->get_Request(request.put())) || !request || FAILED(request->get_Uri(&uri))) return S_OK;
        // The request gets a 404 when page_path_for gives no path or page_file supplies no file
        // for it.
        auto path = page_path_for(take_string(uri));
        std::optional<std::string_view> file;
        if (path && events_.page_file) file = events_.page_file(*path);
        ComPtr<ICoreWebView2WebResourceResponse> response;
        if (!file) {
            // Both responses forbid caching, so every load asks serve again.
            env_->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"Cache-Control: no-store", response.put());
        } else {
            ComPtr<IStream> body;
            // SHCreateMemStream copies the bytes into a new stream whose reference body adopts.
            body.reset(::SHCreateMemStream(reinterpret_cast<const BYTE*>(file->data()), static_cast<UINT>(file->size())));
            // The content type follows the page path, with Cache-Control on a second
            // CRLF-separated line.
            std::wstring headers = widen("Content-Type: " + page_mime_type(*path) + "\r\nCache-Control: no-store");
            env_->CreateWebResourceResponse(body.get(), 200, L"OK", headers.c_str(), response.put());
        }
        // Set only if the environment produced a response.
        if (response) args->put_Response(response.get());
        return S_OK;
    }

    HWND parent_;
    PageViewEvents events_;
    // Kept after construction because serve builds its responses from it.
    ComPtr<ICoreWebView2Environment> env_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> view_;
    bool drag_region_ = false;
};

}  // namespace

// Construction can throw BrowserUnavailable or std::runtime_error, so a view is returned only
// fully set up.
std::unique_ptr<PageView> make_webview2_view(HWND parent, PageViewEvents events) {
    return std::make_unique<WebView2View>(parent, std::move(events));
}

}  // namespace kx::platform::win32
