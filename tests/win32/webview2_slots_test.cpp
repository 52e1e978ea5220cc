// The WebView2 interfaces are declared by hand; COM calls by slot, so a method missing
// or out of place would call the wrong function on a customer's machine. Under MinGW's
// ABI a pointer to a virtual member holds 1 + its byte offset in the vtable, which lets
// this test read the slot the compiler gave every declared method and compare it with
// the reference order kept in kWebView2Slots.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "platform/win32/webview2.hpp"

namespace {

using namespace kx::platform::win32::wv2;

// Reads the slot straight from the bytes of the pointer-to-member, so no object is needed. On a
// 64-bit build, slot 3 is byte offset 24 and is stored as 25, and (25 - 1) / 8 gives 3 back. A
// method that is not virtual has an even pointer and gives -1, which matches no reference slot.
template <class C, class M>
long slot_of(M C::*member) {
    // Mirrors the two words of a member-function pointer: first the function pointer or the tagged
    // vtable offset, then the this-adjustment, which this test never reads.
    struct Rep {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    };
    // Stops the build if member pointers take another shape, because the memcpy below would then
    // read the wrong bytes.
    static_assert(sizeof(member) == sizeof(Rep));
    Rep rep;
    std::memcpy(&rep, &member, sizeof rep);
    if ((rep.ptr & 1) == 0) return -1;  // not virtual at all
    // Dividing by the pointer size turns the byte offset into a slot number that also counts
    // IUnknown's three methods, the same numbering that first_slot uses.
    return static_cast<long>((rep.ptr - 1) / sizeof(void*));
}

// One declared method: the interface and method names as spelled in the source, and the slot that
// slot_of found for it.
struct Declared {
    std::string iface, method;
    long slot;
};

// Stringizes both names so that a failure names the method. The member pointer comes from the same
// tokens, so a name the interface lacks fails to compile.
#define KX_SLOT(I, m) Declared{#I, #m, slot_of(&I::m)}

// Built once, on the first call, and kept for the rest of the run. Each method the hand-written
// interfaces declare belongs here, because the first test checks this list against the reference
// table in both directions.
const std::vector<Declared>& declared() {
    static const std::vector<Declared> all = {
        KX_SLOT(ICoreWebView2Environment, CreateCoreWebView2Controller),
        KX_SLOT(ICoreWebView2Environment, CreateWebResourceResponse),
        KX_SLOT(ICoreWebView2Controller, get_IsVisible),
        KX_SLOT(ICoreWebView2Controller, put_IsVisible),
        KX_SLOT(ICoreWebView2Controller, get_Bounds),
        KX_SLOT(ICoreWebView2Controller, put_Bounds),
        KX_SLOT(ICoreWebView2Controller, get_ZoomFactor),
        KX_SLOT(ICoreWebView2Controller, put_ZoomFactor),
        KX_SLOT(ICoreWebView2Controller, add_ZoomFactorChanged),
        KX_SLOT(ICoreWebView2Controller, remove_ZoomFactorChanged),
        KX_SLOT(ICoreWebView2Controller, SetBoundsAndZoomFactor),
        KX_SLOT(ICoreWebView2Controller, MoveFocus),
        KX_SLOT(ICoreWebView2Controller, add_MoveFocusRequested),
        KX_SLOT(ICoreWebView2Controller, remove_MoveFocusRequested),
        KX_SLOT(ICoreWebView2Controller, add_GotFocus),
        KX_SLOT(ICoreWebView2Controller, remove_GotFocus),
        KX_SLOT(ICoreWebView2Controller, add_LostFocus),
        KX_SLOT(ICoreWebView2Controller, remove_LostFocus),
        KX_SLOT(ICoreWebView2Controller, add_AcceleratorKeyPressed),
        KX_SLOT(ICoreWebView2Controller, remove_AcceleratorKeyPressed),
        KX_SLOT(ICoreWebView2Controller, get_ParentWindow),
        KX_SLOT(ICoreWebView2Controller, put_ParentWindow),
        KX_SLOT(ICoreWebView2Controller, NotifyParentWindowPositionChanged),
        KX_SLOT(ICoreWebView2Controller, Close),
        KX_SLOT(ICoreWebView2Controller, get_CoreWebView2),
        KX_SLOT(ICoreWebView2Controller2, get_DefaultBackgroundColor),
        KX_SLOT(ICoreWebView2Controller2, put_DefaultBackgroundColor),
        KX_SLOT(ICoreWebView2Settings, get_IsScriptEnabled),
        KX_SLOT(ICoreWebView2Settings, put_IsScriptEnabled),
        KX_SLOT(ICoreWebView2Settings, get_IsWebMessageEnabled),
        KX_SLOT(ICoreWebView2Settings, put_IsWebMessageEnabled),
        KX_SLOT(ICoreWebView2Settings, get_AreDefaultScriptDialogsEnabled),
        KX_SLOT(ICoreWebView2Settings, put_AreDefaultScriptDialogsEnabled),
        KX_SLOT(ICoreWebView2Settings, get_IsStatusBarEnabled),
        KX_SLOT(ICoreWebView2Settings, put_IsStatusBarEnabled),
        KX_SLOT(ICoreWebView2Settings, get_AreDevToolsEnabled),
        KX_SLOT(ICoreWebView2Settings, put_AreDevToolsEnabled),
        KX_SLOT(ICoreWebView2Settings, get_AreDefaultContextMenusEnabled),
        KX_SLOT(ICoreWebView2Settings, put_AreDefaultContextMenusEnabled),
        KX_SLOT(ICoreWebView2Settings, get_AreHostObjectsAllowed),
        KX_SLOT(ICoreWebView2Settings, put_AreHostObjectsAllowed),
        KX_SLOT(ICoreWebView2Settings, get_IsZoomControlEnabled),
        KX_SLOT(ICoreWebView2Settings, put_IsZoomControlEnabled),
        KX_SLOT(ICoreWebView2Settings, get_IsBuiltInErrorPageEnabled),
        KX_SLOT(ICoreWebView2Settings, put_IsBuiltInErrorPageEnabled),
        KX_SLOT(ICoreWebView2Settings2, get_UserAgent),
        KX_SLOT(ICoreWebView2Settings2, put_UserAgent),
        KX_SLOT(ICoreWebView2Settings3, get_AreBrowserAcceleratorKeysEnabled),
        KX_SLOT(ICoreWebView2Settings3, put_AreBrowserAcceleratorKeysEnabled),
        KX_SLOT(ICoreWebView2Settings4, get_IsPasswordAutosaveEnabled),
        KX_SLOT(ICoreWebView2Settings4, put_IsPasswordAutosaveEnabled),
        KX_SLOT(ICoreWebView2Settings4, get_IsGeneralAutofillEnabled),
        KX_SLOT(ICoreWebView2Settings4, put_IsGeneralAutofillEnabled),
        KX_SLOT(ICoreWebView2Settings5, get_IsPinchZoomEnabled),
        KX_SLOT(ICoreWebView2Settings5, put_IsPinchZoomEnabled),
        KX_SLOT(ICoreWebView2Settings6, get_IsSwipeNavigationEnabled),
        KX_SLOT(ICoreWebView2Settings6, put_IsSwipeNavigationEnabled),
        KX_SLOT(ICoreWebView2Settings7, get_HiddenPdfToolbarItems),
        KX_SLOT(ICoreWebView2Settings7, put_HiddenPdfToolbarItems),
        KX_SLOT(ICoreWebView2Settings8, get_IsReputationCheckingRequired),
        KX_SLOT(ICoreWebView2Settings8, put_IsReputationCheckingRequired),
        KX_SLOT(ICoreWebView2Settings9, get_IsNonClientRegionSupportEnabled),
        KX_SLOT(ICoreWebView2Settings9, put_IsNonClientRegionSupportEnabled),
        KX_SLOT(ICoreWebView2, get_Settings),
        KX_SLOT(ICoreWebView2, get_Source),
        KX_SLOT(ICoreWebView2, Navigate),
        KX_SLOT(ICoreWebView2, NavigateToString),
        KX_SLOT(ICoreWebView2, add_NavigationStarting),
        KX_SLOT(ICoreWebView2, remove_NavigationStarting),
        KX_SLOT(ICoreWebView2, add_ContentLoading),
        KX_SLOT(ICoreWebView2, remove_ContentLoading),
        KX_SLOT(ICoreWebView2, add_SourceChanged),
        KX_SLOT(ICoreWebView2, remove_SourceChanged),
        KX_SLOT(ICoreWebView2, add_HistoryChanged),
        KX_SLOT(ICoreWebView2, remove_HistoryChanged),
        KX_SLOT(ICoreWebView2, add_NavigationCompleted),
        KX_SLOT(ICoreWebView2, remove_NavigationCompleted),
        KX_SLOT(ICoreWebView2, add_FrameNavigationStarting),
        KX_SLOT(ICoreWebView2, remove_FrameNavigationStarting),
        KX_SLOT(ICoreWebView2, add_FrameNavigationCompleted),
        KX_SLOT(ICoreWebView2, remove_FrameNavigationCompleted),
        KX_SLOT(ICoreWebView2, add_ScriptDialogOpening),
        KX_SLOT(ICoreWebView2, remove_ScriptDialogOpening),
        KX_SLOT(ICoreWebView2, add_PermissionRequested),
        KX_SLOT(ICoreWebView2, remove_PermissionRequested),
        KX_SLOT(ICoreWebView2, add_ProcessFailed),
        KX_SLOT(ICoreWebView2, remove_ProcessFailed),
        KX_SLOT(ICoreWebView2, AddScriptToExecuteOnDocumentCreated),
        KX_SLOT(ICoreWebView2, RemoveScriptToExecuteOnDocumentCreated),
        KX_SLOT(ICoreWebView2, ExecuteScript),
        KX_SLOT(ICoreWebView2, CapturePreview),
        KX_SLOT(ICoreWebView2, Reload),
        KX_SLOT(ICoreWebView2, PostWebMessageAsJson),
        KX_SLOT(ICoreWebView2, PostWebMessageAsString),
        KX_SLOT(ICoreWebView2, add_WebMessageReceived),
        KX_SLOT(ICoreWebView2, remove_WebMessageReceived),
        KX_SLOT(ICoreWebView2, CallDevToolsProtocolMethod),
        KX_SLOT(ICoreWebView2, get_BrowserProcessId),
        KX_SLOT(ICoreWebView2, get_CanGoBack),
        KX_SLOT(ICoreWebView2, get_CanGoForward),
        KX_SLOT(ICoreWebView2, GoBack),
        KX_SLOT(ICoreWebView2, GoForward),
        KX_SLOT(ICoreWebView2, GetDevToolsProtocolEventReceiver),
        KX_SLOT(ICoreWebView2, Stop),
        KX_SLOT(ICoreWebView2, add_NewWindowRequested),
        KX_SLOT(ICoreWebView2, remove_NewWindowRequested),
        KX_SLOT(ICoreWebView2, add_DocumentTitleChanged),
        KX_SLOT(ICoreWebView2, remove_DocumentTitleChanged),
        KX_SLOT(ICoreWebView2, get_DocumentTitle),
        KX_SLOT(ICoreWebView2, AddHostObjectToScript),
        KX_SLOT(ICoreWebView2, RemoveHostObjectFromScript),
        KX_SLOT(ICoreWebView2, OpenDevToolsWindow),
        KX_SLOT(ICoreWebView2, add_ContainsFullScreenElementChanged),
        KX_SLOT(ICoreWebView2, remove_ContainsFullScreenElementChanged),
        KX_SLOT(ICoreWebView2, get_ContainsFullScreenElement),
        KX_SLOT(ICoreWebView2, add_WebResourceRequested),
        KX_SLOT(ICoreWebView2, remove_WebResourceRequested),
        KX_SLOT(ICoreWebView2, AddWebResourceRequestedFilter),
        KX_SLOT(ICoreWebView2WebMessageReceivedEventArgs, get_Source),
        KX_SLOT(ICoreWebView2WebMessageReceivedEventArgs, get_WebMessageAsJson),
        KX_SLOT(ICoreWebView2NavigationStartingEventArgs, get_Uri),
        KX_SLOT(ICoreWebView2NavigationStartingEventArgs, get_IsUserInitiated),
        KX_SLOT(ICoreWebView2NavigationStartingEventArgs, get_IsRedirected),
        KX_SLOT(ICoreWebView2NavigationStartingEventArgs, get_RequestHeaders),
        KX_SLOT(ICoreWebView2NavigationStartingEventArgs, get_Cancel),
        KX_SLOT(ICoreWebView2NavigationStartingEventArgs, put_Cancel),
        KX_SLOT(ICoreWebView2WebResourceRequest, get_Uri),
        KX_SLOT(ICoreWebView2WebResourceRequest, put_Uri),
        KX_SLOT(ICoreWebView2WebResourceRequest, get_Method),
        KX_SLOT(ICoreWebView2WebResourceRequestedEventArgs, get_Request),
        KX_SLOT(ICoreWebView2WebResourceRequestedEventArgs, get_Response),
        KX_SLOT(ICoreWebView2WebResourceRequestedEventArgs, put_Response),
        KX_SLOT(ICoreWebView2NewWindowRequestedEventArgs, get_Uri),
        KX_SLOT(ICoreWebView2NewWindowRequestedEventArgs, put_NewWindow),
        KX_SLOT(ICoreWebView2NewWindowRequestedEventArgs, get_NewWindow),
        KX_SLOT(ICoreWebView2NewWindowRequestedEventArgs, put_Handled),
        KX_SLOT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, Invoke),
        KX_SLOT(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, Invoke),
        KX_SLOT(ICoreWebView2WebMessageReceivedEventHandler, Invoke),
        KX_SLOT(ICoreWebView2NavigationStartingEventHandler, Invoke),
        KX_SLOT(ICoreWebView2WebResourceRequestedEventHandler, Invoke),
        KX_SLOT(ICoreWebView2NewWindowRequestedEventHandler, Invoke),
    };
    return all;
}

// Slot number of the first method an interface declares: IUnknown's three, then every
// slot of its base chain.
long first_slot(std::string_view iface) {
    // Takes the first entry whose name matches. An interface with no base starts at 3, after
    // QueryInterface, AddRef and Release. An interface with a base starts at the base's own start
    // plus the base's count. For example, a root with 18 methods fills slots 3 to 20, so a
    // two-method child fills 21 and 22, and its own child starts at 23.
    for (const auto& t : kWebView2Slots)
        if (t.interface_name == iface)
            return (t.base.empty() ? 3 : first_slot(t.base)) +
                   (t.base.empty() ? 0 : static_cast<long>([&] {
                       // Looks up the base's count by name. If the base has no entry this adds 0,
                       // and the recursive call above has already reported the gap.
                       for (const auto& b : kWebView2Slots)
                           if (b.interface_name == t.base) return b.count;
                       return std::size_t{0};
                   }()));
    ADD_FAILURE() << "no slot table for " << iface;
    // Far outside any real slot, so every expectation built on it mismatches and points at the
    // missing entry.
    return -1000;
}

// Checks in both directions. No declared method may be unknown to the table or sit in another
// slot, and no method in the table may be left out of declared().
TEST(WebView2Slots, EveryDeclaredMethodSitsWhereTheReferenceSays) {
    // Maps interface name to method name to expected slot, with each interface's methods numbered
    // one after another from its first slot.
    std::map<std::string, std::map<std::string, long>> expected;
    for (const auto& t : kWebView2Slots) {
        long base = first_slot(t.interface_name);
        for (std::size_t i = 0; i < t.count; ++i)
            expected[std::string(t.interface_name)][std::string(t.names[i])] = base + static_cast<long>(i);
    }
    // Holds the iface::method keys that the loop checks, so the final loop can find table methods
    // that declared() does not list.
    std::set<std::string> seen;
    for (const auto& d : declared()) {
        // Every failure inside this loop body then carries the interface and method it concerns.
        SCOPED_TRACE(d.iface + "::" + d.method);
        // ASSERT ends the whole test at the first unknown name. Otherwise operator[] below would
        // insert an empty entry and compare against 0.
        ASSERT_TRUE(expected.count(d.iface)) << "interface not in the reference table";
        auto& methods = expected[d.iface];
        ASSERT_TRUE(methods.count(d.method)) << "method not in the reference table";
        EXPECT_EQ(d.slot, methods[d.method]);
        seen.insert(d.iface + "::" + d.method);
    }
    // Every method of the reference table is declared and checked above.
    for (const auto& [iface, methods] : expected)
        for (const auto& [method, slot] : methods) EXPECT_TRUE(seen.count(iface + "::" + method)) << iface << "::" << method;
}

// Pins slots to literal numbers that do not come from kWebView2Slots, so a mistake shared by the
// table and the declarations still fails here. The settings chain reaches 38 this way: 18 base
// methods fill 3 to 20, Settings4 adds four, and Settings2, 3 and 5 to 9 add two each.
TEST(WebView2Slots, TheChainsHaveTheirKnownLength) {
    // Fixed points from the reference: the settings chain up to the non-client region
    // switch is 39 slots, and the web-resource filter is the 58th slot of ICoreWebView2.
    EXPECT_EQ(slot_of(&ICoreWebView2Settings9::put_IsNonClientRegionSupportEnabled), 38);
    // Counting ICoreWebView2's declarations from get_Settings at 3 puts PostWebMessageAsJson at 32
    // and this filter method at 57.
    EXPECT_EQ(slot_of(&ICoreWebView2::AddWebResourceRequestedFilter), 57);
    EXPECT_EQ(slot_of(&ICoreWebView2::PostWebMessageAsJson), 32);
    // get_IsVisible at 3 through get_CoreWebView2 at 25 are the 23 methods ICoreWebView2Controller
    // declares.
    EXPECT_EQ(slot_of(&ICoreWebView2Controller::get_CoreWebView2), 25);
    // Controller2 continues straight after its base: the getter at 26, then this setter at 27.
    EXPECT_EQ(slot_of(&ICoreWebView2Controller2::put_DefaultBackgroundColor), 27);
}

// The sizes and byte order these value types must have for the runtime to read them.
TEST(WebView2Slots, ValueTypesHaveTheRuntimesLayout) {
    // The token that the add_ and remove_ methods exchange must be exactly 8 bytes.
    EXPECT_EQ(sizeof(EventToken), 8u);
    EXPECT_EQ(sizeof(Color), 4u);
    // The same 0B1430 colour the window shell test expects as background, fully opaque. The bytes
    // must come out in the order the initializer gives them.
    Color c{255, 0x0B, 0x14, 0x30};
    unsigned char bytes[4];
    std::memcpy(bytes, &c, 4);
    EXPECT_EQ(bytes[0], 255);  // alpha first
    EXPECT_EQ(bytes[3], 0x30);
}

}  // namespace
