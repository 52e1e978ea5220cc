// The part of the WebView2 COM interface that the window shell calls, declared here
// because no SDK may be downloaded. Each struct lists its methods in vtable order (the
// order the runtime was compiled with), including the ones we never call that sit in
// front of one we do; methods after the last one we call are left out. COM rules: no
// virtual destructor, no overloads, BOOL not bool, RECT by value, every returned
// string freed with CoTaskMemFree. The slot of every method is checked against
// kWebView2Slots by a test, so a missing or swapped line fails there, not in a crash
// on a customer's machine.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <unknwn.h>

#include <cstddef>
#include <string_view>

namespace kx::platform::win32::wv2 {

// Filled in by each add_* method and handed back by value to the matching remove_*. It is 64 bits
// wide in both 32- and 64-bit builds.
struct EventToken {
    __int64 value;
};

// Passed by value to put_DefaultBackgroundColor as four bytes in this order. For example, opaque
// white is A=255, R=255, G=255, B=255.
struct Color {  // COREWEBVIEW2_COLOR: alpha first
    BYTE A, R, G, B;
};

// Pinned to int so that it passes by value at the 4-byte size the slot expects. The single value
// declared is handed to AddWebResourceRequestedFilter.
enum ResourceContext : int { kResourceContextAll = 0 };

// Declared ahead because the handler and argument interfaces below take pointers to types that are
// defined further down.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;

// Our handlers: the runtime calls Invoke on them.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
    // Invoke sits at slot 3, straight after IUnknown's three. result and env arrive together, and
    // env is only meaningful when result reports success.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Environment* env) = 0;
};
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
    // Same shape as the environment handler: the controller is only meaningful when result reports
    // success.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Controller* controller) = 0;
};
struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
    // The runtime calls these event handlers with sender and args. Under COM rules the callee may
    // not keep either pointer past the call without AddRef.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};
struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;
};
struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};
struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

// Two methods, at slots 3 and 4.
struct ICoreWebView2Environment : IUnknown {
    // The return value only says whether creation started. The controller itself arrives later
    // through handler->Invoke.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    // Under COM rules the response comes back with a reference the caller owns. It is released
    // after being handed to put_Response.
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                                LPCWSTR headers,
                                                                ICoreWebView2WebResourceResponse** response) = 0;
};

// Twenty-three methods, at slots 3 to 25. Every one up to get_CoreWebView2 is declared, so that
// method lands in its true slot.
struct ICoreWebView2Controller : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* factor) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double factor) = 0;
    // For events with no handler type declared here, the handler is typed IUnknown*. Any interface
    // pointer has the same size, so neither the slot nor the argument layout changes.
    virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(IUnknown* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double factor) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(int reason) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(IUnknown* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_GotFocus(IUnknown* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_LostFocus(IUnknown* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(IUnknown* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) = 0;
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    // This is slot 25: IUnknown's 3 plus the 22 methods before it.
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) = 0;
};

// Runtimes from 2021 on; only the page's background before its first paint needs it.
struct ICoreWebView2Controller2 : ICoreWebView2Controller {
    // Numbering continues from the base, so these two sit at slots 26 and 27. The interface is
    // obtained by QueryInterface with kIidController2, which a runtime without it answers with
    // E_NOINTERFACE.
    virtual HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(Color* color) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Color color) = 0;
};

// Eighteen methods, at slots 3 to 20. Each get_/put_ pair is one property.
struct ICoreWebView2Settings : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* on) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* on) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* on) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* on) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* on) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* on) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* on) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* on) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* on) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL on) = 0;
};
// Each SettingsN extends the one before it, so its methods come after every earlier version's.
// Settings2 starts at slot 21.
struct ICoreWebView2Settings2 : ICoreWebView2Settings {
    virtual HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* agent) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR agent) = 0;
};
// Slots 23 and 24.
struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
    virtual HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* on) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL on) = 0;
};
// Slots 25 to 28. This is the only version here that adds four methods.
struct ICoreWebView2Settings4 : ICoreWebView2Settings3 {
    virtual HRESULT STDMETHODCALLTYPE get_IsPasswordAutosaveEnabled(BOOL* on) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsGeneralAutofillEnabled(BOOL* on) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL on) = 0;
};
// Slots 29 and 30.
struct ICoreWebView2Settings5 : ICoreWebView2Settings4 {
    virtual HRESULT STDMETHODCALLTYPE get_IsPinchZoomEnabled(BOOL* on) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL on) = 0;
};
// Slots 31 and 32.
struct ICoreWebView2Settings6 : ICoreWebView2Settings5 {
    virtual HRESULT STDMETHODCALLTYPE get_IsSwipeNavigationEnabled(BOOL* on) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL on) = 0;
};
// Slots 33 and 34.
struct ICoreWebView2Settings7 : ICoreWebView2Settings6 {
    virtual HRESULT STDMETHODCALLTYPE get_HiddenPdfToolbarItems(int* items) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_HiddenPdfToolbarItems(int items) = 0;
};
// Slots 35 and 36.
struct ICoreWebView2Settings8 : ICoreWebView2Settings7 {
    virtual HRESULT STDMETHODCALLTYPE get_IsReputationCheckingRequired(BOOL* on) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsReputationCheckingRequired(BOOL on) = 0;
};
// Runtime 1.0.2420 and later: the page's CSS app-region marks the title bar.
struct ICoreWebView2Settings9 : ICoreWebView2Settings8 {
    // Slots 37 and 38, as 3 + 18 + 2 + 2 + 4 + 2 + 2 + 2 + 2 = 37. The interface is reached by
    // QueryInterface with kIidSettings9.
    virtual HRESULT STDMETHODCALLTYPE get_IsNonClientRegionSupportEnabled(BOOL* on) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsNonClientRegionSupportEnabled(BOOL on) = 0;
};

// Fifty-five methods, at slots 3 to 57. Every earlier method must be present to place the later
// ones, including the event pairs typed as IUnknown*.
struct ICoreWebView2 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) = 0;
    // Frame navigations use the same handler and argument types as add_FrameNavigationStarting
    // further down.
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                             EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(IUnknown* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(IUnknown* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(IUnknown* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(IUnknown* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                                  EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(IUnknown* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(IUnknown* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(IUnknown* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(IUnknown* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventToken token) = 0;
    // The script handler here, and the ExecuteScript handler below, are typed IUnknown*, so the
    // slot positions are unchanged.
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR script, IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE CapturePreview(int format, IStream* stream, IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) = 0;
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) = 0;
    // Slot 34, as 3 + 31. Messages from the page arrive through this handler.
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                             EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR method, LPCWSTR params, IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* pid) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* can) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* can) = 0;
    virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
    virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR event, IUnknown** receiver) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    // Slot 44, as 3 + 41.
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                             EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(IUnknown* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(IUnknown* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* contains) = 0;
    // Slot 55, as 3 + 52.
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                               EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventToken token) = 0;
    // Slot 57, the last one declared. The filter only takes effect together with a handler
    // registered through add_WebResourceRequested.
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, ResourceContext context) = 0;
};

// get_Source returns the URI of the document that posted the message.
struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
    // Slot 4. The returned string is the page's message encoded as JSON.
    virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;
};

// put_Cancel is at slot 8, after five getters, so it needs all five declared ahead of it.
struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* redirected) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(IUnknown** headers) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
    // Setting TRUE stops the navigation before it starts.
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
};

// Three methods at slots 3 to 5. The type is not forward-declared, because it is defined here
// before its first use.
struct ICoreWebView2WebResourceRequest : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) = 0;
};

// A filled-in response answers the request in place of the network.
struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) = 0;
    // Takes a response made by CreateWebResourceResponse.
    virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
};

// Only ever passed back to the runtime.
struct ICoreWebView2WebResourceResponse : IUnknown {};

// put_Handled is slot 6, so both put_NewWindow and get_NewWindow stand before it.
struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* window) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** window) = 0;
    // TRUE tells the runtime the request is dealt with, so it opens no window of its own.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

// Interface identifiers, as the runtime knows them.
inline constexpr GUID kIidEnvironmentCompleted = {
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
// Each identifier belongs to the interface in its name. QueryInterface compares all 16 bytes, so
// one wrong byte makes the lookup answer E_NOINTERFACE.
inline constexpr GUID kIidControllerCompleted = {
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
inline constexpr GUID kIidWebMessageReceived = {
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
inline constexpr GUID kIidNavigationStarting = {
    0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
inline constexpr GUID kIidWebResourceRequested = {
    0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
inline constexpr GUID kIidNewWindowRequested = {
    0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
// Identifies ICoreWebView2Environment, for QueryInterface.
inline constexpr GUID kIidEnvironment = {
    0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
// Asked of an ICoreWebView2Controller to reach ICoreWebView2Controller2.
inline constexpr GUID kIidController2 = {
    0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};
// Asked of the settings object to reach ICoreWebView2Settings9. A failure means the runtime lacks
// the app-region support.
inline constexpr GUID kIidSettings9 = {
    0x0528a73b, 0xe92d, 0x49f4, {0x92, 0x7a, 0xe5, 0x47, 0xdd, 0xda, 0xa3, 0x7d}};

// The ABI fact, method names in slot order after IUnknown's three (QueryInterface,
// AddRef, Release), as the reference lists them, for the declared part of each
// interface. Derived interfaces continue their base's numbering.
struct SlotTable {
    // Filled from #iface in KX_WV2_TABLE, so the name always matches the declared type.
    std::string_view interface_name;
    // With no base, the first listed name is expected at slot 3.
    std::string_view base;  // empty: IUnknown
    // Points into one of the k*Slots arrays below, which live for the whole program.
    const std::string_view* names;
    // Gives the number of slots this interface adds. A derived interface's numbering starts at 3
    // plus the counts of all its bases.
    std::size_t count;
};

// Must list the struct's declared methods in the same order. A swapped pair in either place shows
// up as a mismatch.
inline constexpr std::string_view kControllerSlots[] = {
    "get_IsVisible", "put_IsVisible", "get_Bounds", "put_Bounds", "get_ZoomFactor", "put_ZoomFactor",
    "add_ZoomFactorChanged", "remove_ZoomFactorChanged", "SetBoundsAndZoomFactor", "MoveFocus",
    "add_MoveFocusRequested", "remove_MoveFocusRequested", "add_GotFocus", "remove_GotFocus", "add_LostFocus",
    "remove_LostFocus", "add_AcceleratorKeyPressed", "remove_AcceleratorKeyPressed", "get_ParentWindow",
    "put_ParentWindow", "NotifyParentWindowPositionChanged", "Close", "get_CoreWebView2"};
inline constexpr std::string_view kController2Slots[] = {"get_DefaultBackgroundColor", "put_DefaultBackgroundColor"};
inline constexpr std::string_view kEnvironmentSlots[] = {"CreateCoreWebView2Controller", "CreateWebResourceResponse"};
inline constexpr std::string_view kSettingsSlots[] = {
    "get_IsScriptEnabled", "put_IsScriptEnabled", "get_IsWebMessageEnabled", "put_IsWebMessageEnabled",
    "get_AreDefaultScriptDialogsEnabled", "put_AreDefaultScriptDialogsEnabled", "get_IsStatusBarEnabled",
    "put_IsStatusBarEnabled", "get_AreDevToolsEnabled", "put_AreDevToolsEnabled",
    "get_AreDefaultContextMenusEnabled", "put_AreDefaultContextMenusEnabled", "get_AreHostObjectsAllowed",
    "put_AreHostObjectsAllowed", "get_IsZoomControlEnabled", "put_IsZoomControlEnabled",
    "get_IsBuiltInErrorPageEnabled", "put_IsBuiltInErrorPageEnabled"};
inline constexpr std::string_view kSettings2Slots[] = {"get_UserAgent", "put_UserAgent"};
inline constexpr std::string_view kSettings3Slots[] = {"get_AreBrowserAcceleratorKeysEnabled",
                                                       "put_AreBrowserAcceleratorKeysEnabled"};
inline constexpr std::string_view kSettings4Slots[] = {"get_IsPasswordAutosaveEnabled", "put_IsPasswordAutosaveEnabled",
                                                       "get_IsGeneralAutofillEnabled", "put_IsGeneralAutofillEnabled"};
inline constexpr std::string_view kSettings5Slots[] = {"get_IsPinchZoomEnabled", "put_IsPinchZoomEnabled"};
inline constexpr std::string_view kSettings6Slots[] = {"get_IsSwipeNavigationEnabled", "put_IsSwipeNavigationEnabled"};
inline constexpr std::string_view kSettings7Slots[] = {"get_HiddenPdfToolbarItems", "put_HiddenPdfToolbarItems"};
inline constexpr std::string_view kSettings8Slots[] = {"get_IsReputationCheckingRequired",
                                                       "put_IsReputationCheckingRequired"};
inline constexpr std::string_view kSettings9Slots[] = {"get_IsNonClientRegionSupportEnabled",
                                                       "put_IsNonClientRegionSupportEnabled"};
// Fifty-five names, matching ICoreWebView2's declarations one to one.
inline constexpr std::string_view kWebViewSlots[] = {
    "get_Settings", "get_Source", "Navigate", "NavigateToString", "add_NavigationStarting",
    "remove_NavigationStarting", "add_ContentLoading", "remove_ContentLoading", "add_SourceChanged",
    "remove_SourceChanged", "add_HistoryChanged", "remove_HistoryChanged", "add_NavigationCompleted",
    "remove_NavigationCompleted", "add_FrameNavigationStarting", "remove_FrameNavigationStarting",
    "add_FrameNavigationCompleted", "remove_FrameNavigationCompleted", "add_ScriptDialogOpening",
    "remove_ScriptDialogOpening", "add_PermissionRequested", "remove_PermissionRequested", "add_ProcessFailed",
    "remove_ProcessFailed", "AddScriptToExecuteOnDocumentCreated", "RemoveScriptToExecuteOnDocumentCreated",
    "ExecuteScript", "CapturePreview", "Reload", "PostWebMessageAsJson", "PostWebMessageAsString",
    "add_WebMessageReceived", "remove_WebMessageReceived", "CallDevToolsProtocolMethod", "get_BrowserProcessId",
    "get_CanGoBack", "get_CanGoForward", "GoBack", "GoForward", "GetDevToolsProtocolEventReceiver", "Stop",
    "add_NewWindowRequested", "remove_NewWindowRequested", "add_DocumentTitleChanged", "remove_DocumentTitleChanged",
    "get_DocumentTitle", "AddHostObjectToScript", "RemoveHostObjectFromScript", "OpenDevToolsWindow",
    "add_ContainsFullScreenElementChanged", "remove_ContainsFullScreenElementChanged",
    "get_ContainsFullScreenElement", "add_WebResourceRequested", "remove_WebResourceRequested",
    "AddWebResourceRequestedFilter"};
// Only the two leading getters; nothing after get_WebMessageAsJson is declared.
inline constexpr std::string_view kMessageArgsSlots[] = {"get_Source", "get_WebMessageAsJson"};
inline constexpr std::string_view kNavigationArgsSlots[] = {"get_Uri",           "get_IsUserInitiated",
                                                            "get_IsRedirected",  "get_RequestHeaders",
                                                            "get_Cancel",        "put_Cancel"};
inline constexpr std::string_view kRequestSlots[] = {"get_Uri", "put_Uri", "get_Method"};
inline constexpr std::string_view kResourceArgsSlots[] = {"get_Request", "get_Response", "put_Response"};
inline constexpr std::string_view kNewWindowArgsSlots[] = {"get_Uri", "put_NewWindow", "get_NewWindow",
                                                           "put_Handled"};
// Shared by all six handler interfaces, each of which has Invoke at slot 3.
inline constexpr std::string_view kInvokeSlots[] = {"Invoke"};

// #iface turns the type into its name. sizeof(names) / sizeof(names[0]) counts the entries, for
// example 23 for kControllerSlots.
#define KX_WV2_TABLE(iface, base, names) SlotTable{#iface, base, names, sizeof(names) / sizeof(names[0])}
// One row per declared interface. A derived row names its base, and the base's total sets where
// its own first slot falls.
inline constexpr SlotTable kWebView2Slots[] = {
    KX_WV2_TABLE(ICoreWebView2Environment, "", kEnvironmentSlots),
    KX_WV2_TABLE(ICoreWebView2Controller, "", kControllerSlots),
    KX_WV2_TABLE(ICoreWebView2Controller2, "ICoreWebView2Controller", kController2Slots),
    KX_WV2_TABLE(ICoreWebView2Settings, "", kSettingsSlots),
    KX_WV2_TABLE(ICoreWebView2Settings2, "ICoreWebView2Settings", kSettings2Slots),
    KX_WV2_TABLE(ICoreWebView2Settings3, "ICoreWebView2Settings2", kSettings3Slots),
    KX_WV2_TABLE(ICoreWebView2Settings4, "ICoreWebView2Settings3", kSettings4Slots),
    KX_WV2_TABLE(ICoreWebView2Settings5, "ICoreWebView2Settings4", kSettings5Slots),
    KX_WV2_TABLE(ICoreWebView2Settings6, "ICoreWebView2Settings5", kSettings6Slots),
    KX_WV2_TABLE(ICoreWebView2Settings7, "ICoreWebView2Settings6", kSettings7Slots),
    KX_WV2_TABLE(ICoreWebView2Settings8, "ICoreWebView2Settings7", kSettings8Slots),
    KX_WV2_TABLE(ICoreWebView2Settings9, "ICoreWebView2Settings8", kSettings9Slots),
    KX_WV2_TABLE(ICoreWebView2, "", kWebViewSlots),
    KX_WV2_TABLE(ICoreWebView2WebMessageReceivedEventArgs, "", kMessageArgsSlots),
    KX_WV2_TABLE(ICoreWebView2NavigationStartingEventArgs, "", kNavigationArgsSlots),
    KX_WV2_TABLE(ICoreWebView2WebResourceRequest, "", kRequestSlots),
    KX_WV2_TABLE(ICoreWebView2WebResourceRequestedEventArgs, "", kResourceArgsSlots),
    KX_WV2_TABLE(ICoreWebView2NewWindowRequestedEventArgs, "", kNewWindowArgsSlots),
    KX_WV2_TABLE(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, "", kInvokeSlots),
    KX_WV2_TABLE(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, "", kInvokeSlots),
    KX_WV2_TABLE(ICoreWebView2WebMessageReceivedEventHandler, "", kInvokeSlots),
    KX_WV2_TABLE(ICoreWebView2NavigationStartingEventHandler, "", kInvokeSlots),
    KX_WV2_TABLE(ICoreWebView2WebResourceRequestedEventHandler, "", kInvokeSlots),
    KX_WV2_TABLE(ICoreWebView2NewWindowRequestedEventHandler, "", kInvokeSlots),
};
#undef KX_WV2_TABLE

}  // namespace kx::platform::win32::wv2
