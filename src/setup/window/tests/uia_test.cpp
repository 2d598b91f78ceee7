// The setup window as a UI Automation client finds it (Windows build): the root provider taken
// through WM_GETOBJECT, its fragments walked and compared with the framework's tree, the patterns
// called, and the events the changes raise, recorded through the bridge's function table. Then the
// same tree read from another process through UI Automation's C node API (uia_client.cpp).

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "src/setup/window/open_window.hpp"
#include "src/setup/window/tests/window_fixture.hpp"
#include "ui/renderer/tests/offscreen_frame.hpp"
#include "ui/sdl/sdl_platform.hpp"
#include "ui/sdl/sdl_window.hpp"
#include "ui/sdl/uia_bridge.hpp"
#include "ui/tasks/manual_clock.hpp"
#include "vemo_ui/src/components/announce/announce.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace kavrel::setup::testing {
namespace {

namespace uia = ui::uia;

// --- Recording the raised events ---------------------------------------------------------------------

// What the recorder files property changes and notifications under (their events' ids).
constexpr int kPropertyChanged = 20004;
// Filed with `property` left at 0, so take(kNotification) finds it without a second argument.
constexpr int kNotification = 20035;

// Name, politeness and text are copied while the callback runs, so a test can still read them
// after later frames have changed or removed the element.
struct Raised {
    int event = 0;  // an event id, or the property changed event with `property`
    int property = 0;
    std::string name;   // the element's Name
    // Stays -1 when the element gives no integer for LiveSetting, since that is int_property's
    // fallback.
    int live = -1;      // its LiveSetting
    std::wstring text;  // a notification's text; a property's new value as text
};

// Owns one reference to the root provider: record_return adds it and the fixture's TearDown
// releases it.
struct Recorder {
    IRawElementProviderSimple* root = nullptr;
    std::vector<Raised> raised;
    bool listening = true;
};
// The bridge's table holds plain function pointers, which cannot capture anything, so the
// callbacks reach the running test through this pointer. They dereference it unchecked: it must be
// set for as long as kRecording is installed.
Recorder* g_recorder = nullptr;

// UTF-16 to UTF-8 with an explicit length, so embedded nulls survive. Length 0 returns early
// because WideCharToMultiByte fails on it, and because an empty BSTR may be a null pointer.
std::string narrow(const wchar_t* text, std::size_t length) {
    if (length == 0) {
        return {};
    }
    // The first call only measures. With an explicit length no terminator is counted, so the size
    // is exactly that of the string.
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr, nullptr);
    return out;
}

// Reads an integer or boolean property. A failed call, an empty variant and one of another type
// all give the fallback, so a test expecting -1 is saying that the property is not provided.
int int_property(IRawElementProviderSimple* e, PROPERTYID id, int fallback = -1) {
    VARIANT v;
    VariantInit(&v);
    const bool ok = SUCCEEDED(e->GetPropertyValue(id, &v)) && (v.vt == VT_I4 || v.vt == VT_BOOL);
    // VARIANT_TRUE is -1, the same as the default fallback, so booleans are turned into 1 and 0 to
    // keep "true" apart from "not provided".
    const int value = !ok ? fallback : v.vt == VT_BOOL ? (v.boolVal != VARIANT_FALSE ? 1 : 0) : v.lVal;
    VariantClear(&v);
    return value;
}

// A failed call or a variant that is no string gives an empty string, so a missing name and an
// empty one look the same to the caller.
std::string string_property(IRawElementProviderSimple* e, PROPERTYID id) {
    VARIANT v;
    VariantInit(&v);
    std::string value;
    if (SUCCEEDED(e->GetPropertyValue(id, &v)) && v.vt == VT_BSTR) {
        value = narrow(v.bstrVal, SysStringLen(v.bstrVal));
    }
    // Frees the BSTR the provider handed over; the value was copied out before this.
    VariantClear(&v);
    return value;
}

// Asks the provider for its name and politeness from inside the raise, as a listening client
// might, so the record shows what the element answered at that moment.
Raised raised_on(IRawElementProviderSimple* e, int event) {
    return {event, 0, string_property(e, UIA_NamePropertyId), int_property(e, UIA_LiveSettingPropertyId), {}};
}

// Receives the root provider the window returns for WM_GETOBJECT. The pointer is kept past the
// call, so it needs its own reference; later requests leave the first one in place, which keeps it
// at a single reference to release.
LRESULT WINAPI record_return(HWND, WPARAM, LPARAM, IRawElementProviderSimple* provider) {
    if (provider != nullptr && g_recorder->root == nullptr) {
        provider->AddRef();
        g_recorder->root = provider;
    }
    return 0;
}
HRESULT WINAPI record_event(IRawElementProviderSimple* e, EVENTID id) {
    g_recorder->raised.push_back(raised_on(e, id));
    return S_OK;
}
// The old value is ignored; the new one is kept as text so that one field serves booleans,
// integers and doubles.
HRESULT WINAPI record_property(IRawElementProviderSimple* e, PROPERTYID id, VARIANT, VARIANT value) {
    Raised r = raised_on(e, kPropertyChanged);
    r.property = id;
    VARIANT text;
    VariantInit(&text);
    // The conversion gives a boolean true as "-1" and false as "0", while an integer 1 becomes
    // "1". The tests compare with exactly these texts. If the conversion fails the text stays
    // empty.
    if (SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR))) {
        r.text.assign(text.bstrVal, SysStringLen(text.bstrVal));
    }
    VariantClear(&text);
    g_recorder->raised.push_back(std::move(r));
    return S_OK;
}
// The kind of change and the runtime id are dropped: a test sees that the structure changed and on
// which element, not how.
HRESULT WINAPI record_structure(IRawElementProviderSimple* e, int, int*, int) {
    g_recorder->raised.push_back(raised_on(e, uia::kStructureChangedEvent));
    return S_OK;
}
// A test sets `listening` to false to play a system without clients. The other callbacks go on
// recording, so an event raised regardless would still be noticed.
BOOL WINAPI record_listening() {
    return g_recorder->listening ? TRUE : FALSE;
}
HRESULT WINAPI record_notification(IRawElementProviderSimple* e, int, int, BSTR text, BSTR) {
    Raised r = raised_on(e, kNotification);
    r.text.assign(text, SysStringLen(text));
    g_recorder->raised.push_back(std::move(r));
    return S_OK;
}
// Succeeds with a null provider, so while recording no system provider stands behind the window.
HRESULT WINAPI no_host(HWND, IRawElementProviderSimple** out) {
    *out = nullptr;
    return S_OK;
}

// Filled by position, so the order must follow the members of uia::Functions. set_functions gets
// its address, which is why it lives at namespace scope and not in the fixture.
const uia::Functions kRecording{record_return,    no_host,          record_event,       record_property,
                                record_structure, record_listening, record_notification};

// --- The window --------------------------------------------------------------------------------------

template <typename T>
struct Com {
    // The one reference this object owns, or null. The constructor takes over a reference the
    // caller already has, without AddRef, so a pointer from a COM out parameter goes in as it is.
    T* p = nullptr;
    Com() = default;
    explicit Com(T* q) : p(q) {}
    // A copy would release the same reference a second time, so ownership can only be moved.
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    Com(Com&& o) noexcept : p(std::exchange(o.p, nullptr)) {}
    Com& operator=(Com&& o) noexcept {
        // Without this check a self-move would release the object and then keep the pointer to it.
        if (this != &o) {
            if (p != nullptr) {
                p->Release();
            }
            p = std::exchange(o.p, nullptr);
        }
        return *this;
    }
    ~Com() {
        if (p != nullptr) {
            p->Release();
        }
    }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Gives a new reference to the interface, or an empty Com when `from` is null or does not support
// it. The result code is dropped, so callers test the Com itself before using it.
template <typename T>
Com<T> query(IUnknown* from, REFIID iid) {
    T* out = nullptr;
    if (from != nullptr) {
        from->QueryInterface(iid, reinterpret_cast<void**>(&out));
    }
    return Com<T>(out);
}

// The result holds its own reference and may outlive the fragment it came from. Where tests write
// simple(x).p inside a call, the temporary lives until the end of that full expression.
Com<IRawElementProviderSimple> simple(IRawElementProviderFragment* f) {
    return query<IRawElementProviderSimple>(f, IID_IRawElementProviderSimple);
}

// No neighbour in that direction is still S_OK, with a null result: the sibling loops end on that.
// A failing call is reported but not fatal, and gives an empty Com too. `from` must not be null.
Com<IRawElementProviderFragment> navigate(IRawElementProviderFragment* from, NavigateDirection direction) {
    IRawElementProviderFragment* out = nullptr;
    EXPECT_EQ(from->Navigate(direction, &out), S_OK);
    return Com<IRawElementProviderFragment>(out);
}

// The test's own mapping from role to control type, kept apart from the bridge's so that the two
// check each other. A role not listed here is expected as 50025; one the bridge maps differently
// needs its case added here.
int expected_control_type(ui::AccessibilityRole role) {
    using R = ui::AccessibilityRole;
    switch (role) {
        case R::Button:
            return 50000;
        case R::CheckBox:
            return 50002;
        case R::RadioButton:
            return 50013;
        case R::RadioGroup:
        case R::Group:
        case R::Region:
            return 50026;
        case R::StaticText:
        case R::Heading:
        case R::Status:
        case R::Alert:
            return 50020;
        case R::Image:
            return 50006;
        case R::ProgressIndicator:
            return 50012;
        case R::TitleBar:
            return 50037;
        default:
            return 50025;
    }
}

// Opens the real setup window on a fake system, with a clock that moves only when a test advances
// it. Events reach `recorder` as frames are drawn, so a test changes something, waits with
// next_frame() and then reads them with take().
class UiaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before the table is installed, because the callbacks use it without a check.
        g_recorder = &recorder;
        uia::set_functions(&kRecording);
        system = std::make_shared<kavrel::testing::FakeSystem>(scratch.path());
        ui::SdlPlatformOptions options;
        options.video_driver = UI_TEST_VIDEO_DRIVER;
        // At scale 1 a framework unit is one screen pixel. The bounds checks add node bounds
        // straight to the window's screen origin and would be off at another scale.
        options.scale_factor = 1;
        options.clock = clock;
        options.text_system = program_text_system();
        auto created = ui::SdlPlatform::create(std::move(options));
        if (!created) {
            // A skip here leaves SetUp and passes over the test body, but TearDown still runs, so
            // it has to cope with an empty handle and no app.
            GTEST_SKIP() << "no SDL video: " << created.error().message;
        }
        // Taken before the next line moves the platform into the app, after which `created` no
        // longer holds it.
        platform = created->get();
        app = std::make_unique<ui::App>(std::move(*created));
        app->set_global(vemo_ui::theme::ThemeSettings{vemo_ui::theme::default_theme_config(), 0,
                                                      vemo_ui::theme::ColorMode::Light,
                                                      vemo_ui::theme::MotionPreference::Allowed});
        auto opened = open_window(*app, install_mode(), "violet", system);
        if (!opened) {
            GTEST_SKIP() << "no OpenGL 3.3 window: " << opened.error().message;
        }
        handle = *opened;
        id = opened->window_id();
        (void)handle->root_view(*app).value().update(*app, [&](SetupState& s, ui::Context<SetupState>& cx) {
            // A fixed path, so the screen's text does not depend on the folder the options started
            // with.
            s.options->folder = bundle::path_from_utf8("C:\\Users\\Ada\\AppData\\Local\\Programs\\Notes");
            cx.notify();
        });
        settle();
        hwnd = reinterpret_cast<HWND>(native_window().native_handle().value);
    }

    void TearDown() override {
        // The order matters. The provider is released while the app still exists, the app goes
        // while the recording table can still take calls, and g_recorder is cleared last because
        // those calls dereference it.
        if (recorder.root != nullptr) {
            recorder.root->Release();
        }
        handle.reset();
        app.reset();
        uia::set_functions(nullptr);
        g_recorder = nullptr;
    }

    // Valid only while the window is open: once it has closed, platform->window(id) is null.
    ui::SdlWindow& native_window() { return *platform->window(id); }
    ui::Window& window() { return *app->find_window(id); }
    const ui::AccessibilityTree& tree() { return window().accessibility_tree(); }

    // Past the entrance, until nothing more is to be drawn.
    void settle() {
        // A failed ASSERT in these helpers returns from the helper only; the test that called it
        // carries on with the failure recorded.
        ASSERT_TRUE(
            ui::testing::pump_until(*platform, [&] { return platform->window(id)->frames_drawn() > 0; }));
        // The clock does not run by itself, so the entrance has to be carried past its end by hand
        // before the platform can be expected to go idle.
        clock->advance(std::chrono::milliseconds(400));
        ASSERT_TRUE(ui::testing::pump_until(*platform, [&] { return platform->is_idle(); }));
    }
    // Until a frame has been drawn after what the test just did, and (unless something on the
    // screen keeps moving, as Working's current step does) the window is idle again.
    void next_frame(bool settles = true) {
        // Counted before the refresh is asked for, so a frame drawn in answer to it is sure to
        // count as a new one.
        const auto frames = native_window().frames_drawn();
        // Asks for a frame even when nothing was marked as changed; otherwise the wait below might
        // have no frame to wait for.
        window().refresh();
        ASSERT_TRUE(
            ui::testing::pump_until(*platform, [&] { return native_window().frames_drawn() > frames; }));
        if (settles) {
            ASSERT_TRUE(ui::testing::pump_until(*platform, [&] { return platform->is_idle(); }));
        }
    }

    Com<IRawElementProviderFragment> root() {
        if (recorder.root == nullptr) {
            // The path a client's request takes.
            SendMessageW(hwnd, WM_GETOBJECT, 0, static_cast<LPARAM>(uia::kRootObjectId));
        }
        // Each call returns a new reference to the same first provider; the recorder keeps its
        // own.
        return query<IRawElementProviderFragment>(recorder.root, IID_IRawElementProviderFragment);
    }

    // The first fragment in document order with the name (and control type, when given).
    Com<IRawElementProviderFragment> find(std::string_view name, int control_type = 0) {
        // A stack of fragments still to be looked at, in place of recursion. The last one in is
        // looked at next.
        std::vector<Com<IRawElementProviderFragment>> pending;
        pending.push_back(root());
        while (!pending.empty()) {
            Com<IRawElementProviderFragment> at = std::move(pending.back());
            pending.pop_back();
            const auto e = simple(at.p);
            if (e && string_property(e.p, UIA_NamePropertyId) == name &&
                (control_type == 0 || int_property(e.p, UIA_ControlTypePropertyId) == control_type)) {
                return at;
            }
            // Children are collected first and pushed in reverse. For children A and B the stack
            // gets B, then A, so A and everything below it is looked at before B, which is
            // document order.
            std::vector<Com<IRawElementProviderFragment>> children;
            for (auto child = navigate(at.p, NavigateDirection_FirstChild); child;) {
                // Asked for before `child` is moved into the vector, since the move leaves its
                // pointer null.
                auto next = navigate(child.p, NavigateDirection_NextSibling);
                children.push_back(std::move(child));
                child = std::move(next);
            }
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                pending.push_back(std::move(*it));
            }
        }
        // Nothing matched: an empty Com, which the caller must test before using.
        return {};
    }

    // The events of the kind raised since the last call, with their elements' names.
    std::vector<Raised> take(int event, int property = 0) {
        // Event and property must both match, so a property change is found only when its property
        // id is given as well.
        std::vector<Raised> found;
        for (const Raised& r : recorder.raised) {
            if (r.event == event && r.property == property) {
                found.push_back(r);
            }
        }
        // Only what was returned is removed. Events of other kinds stay for a later take(), as
        // when one announcement leaves both a live region event and a notification.
        std::erase_if(recorder.raised,
                      [&](const Raised& r) { return r.event == event && r.property == property; });
        return found;
    }

    // Changes the state as the app would, with a notify, and returns once the frame showing it has
    // been drawn. Pass false for `settles` on a screen that keeps moving, where waiting for idle
    // would not end well.
    void update(const std::function<void(SetupState&)>& change, bool settles = true) {
        (void)handle->root_view(*app).value().update(*app, [&](SetupState& s, ui::Context<SetupState>& cx) {
            change(s);
            cx.notify();
        });
        next_frame(settles);
    }

    Recorder recorder;
    kavrel::testing::ScratchFolder scratch;
    std::shared_ptr<kavrel::testing::FakeSystem> system;
    // Shared with the platform, so advancing it here is what lets time pass for the window.
    std::shared_ptr<ui::ManualClock> clock = std::make_shared<ui::ManualClock>();
    // Not owned: the app holds the platform from SetUp on, and this pointer is dead after
    // app.reset().
    ui::SdlPlatform* platform = nullptr;
    std::unique_ptr<ui::App> app;
    std::optional<ui::WindowHandle<SetupState>> handle;
    ui::WindowId id{};
    HWND hwnd = nullptr;
};

// Every fragment, walked by parent, first child and next sibling, is the framework's node in the
// same place: its control type, name, enabled state, description, set position and screen bounds.
TEST_F(UiaTest, TheFragmentsAreTheFrameworksTreeInOrder) {
    const auto top = root();
    ASSERT_TRUE(top);
    const auto top_simple = simple(top.p);
    // The root stands for the window itself and has no node in the framework's tree, so it is
    // checked here by hand and the walk starts below it.
    EXPECT_EQ(int_property(top_simple.p, UIA_ControlTypePropertyId), 50032);
    EXPECT_EQ(string_property(top_simple.p, UIA_NamePropertyId), "Notes Setup");
    EXPECT_EQ(string_property(top_simple.p, UIA_FrameworkIdPropertyId), "ui");
    // Node bounds count from the client area's corner, UI Automation's from the screen's. With the
    // client area at x = 100, a node at x = 24 must report 124.
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);

    const auto& nodes = tree().nodes();
    std::size_t visited = 0;
    // A std::function because the lambda calls itself. `expected` holds the indexes into `nodes`
    // that the parent's children must match, in order.
    std::function<void(IRawElementProviderFragment*, const std::vector<std::size_t>&)> walk =
        [&](IRawElementProviderFragment* parent, const std::vector<std::size_t>& expected) {
            std::size_t index = 0;
            for (auto child = navigate(parent, NavigateDirection_FirstChild); child;
                 child = navigate(child.p, NavigateDirection_NextSibling), ++index) {
                // Stops a fragment with too many children before the index runs past the end. It
                // leaves only this level of the recursion; too few children are caught by the
                // count after the loop.
                ASSERT_LT(index, expected.size());
                const ui::AccessibilityNode& node = nodes[expected[index]];
                const auto e = simple(child.p);
                const std::string name = node.properties.name.value_or("");
                SCOPED_TRACE(std::string(ui::accessibility_role_name(node.properties.role)) + " \"" + name +
                             "\"");
                ++visited;
                EXPECT_EQ(int_property(e.p, UIA_ControlTypePropertyId),
                          expected_control_type(node.properties.role));
                EXPECT_EQ(string_property(e.p, UIA_NamePropertyId), name);
                EXPECT_EQ(string_property(e.p, UIA_HelpTextPropertyId),
                          node.properties.description.value_or(""));
                EXPECT_EQ(int_property(e.p, UIA_IsEnabledPropertyId), node.properties.disabled ? 0 : 1);
                // A node without a position must give no integer at all, which int_property turns
                // into -1.
                EXPECT_EQ(int_property(e.p, UIA_PositionInSetPropertyId),
                          node.properties.position_in_set ? static_cast<int>(*node.properties.position_in_set)
                                                          : -1);
                UiaRect rect{};
                ASSERT_EQ(child->get_BoundingRectangle(&rect), S_OK);
                EXPECT_DOUBLE_EQ(rect.left, static_cast<double>(origin.x) + node.bounds.origin.x);
                EXPECT_DOUBLE_EQ(rect.top, static_cast<double>(origin.y) + node.bounds.origin.y);
                EXPECT_DOUBLE_EQ(rect.width, node.bounds.size.width);
                EXPECT_DOUBLE_EQ(rect.height, node.bounds.size.height);
                // Back up to where the walk came from.
                const auto up = navigate(child.p, NavigateDirection_Parent);
                ASSERT_TRUE(up);
                const auto up_simple = simple(up.p);
                const auto from = simple(parent);
                // The parent is recognised by control type and name, not by pointer, so the bridge
                // is free to answer with another provider object for the same element.
                EXPECT_EQ(int_property(up_simple.p, UIA_ControlTypePropertyId),
                          int_property(from.p, UIA_ControlTypePropertyId));
                EXPECT_EQ(string_property(up_simple.p, UIA_NamePropertyId),
                          string_property(from.p, UIA_NamePropertyId));
                walk(child.p, node.children);
            }
            // Catches a sibling chain that ends early.
            EXPECT_EQ(index, expected.size());
        };
    walk(top.p, tree().roots());
    // The walk checks the order within each parent; this total shows that no node of the tree was
    // left out of it.
    EXPECT_EQ(visited, nodes.size());

    // What a screen reader announces of the Ready screen.
    const auto heading = simple(find("Install Notes").p);
    ASSERT_TRUE(heading);
    EXPECT_EQ(int_property(heading.p, UIA_ControlTypePropertyId), 50020);
    EXPECT_EQ(int_property(heading.p, UIA_HeadingLevelPropertyId), 80051);
    const auto group = find("Install for", 50026);
    ASSERT_TRUE(group);
    for (const char* name : {"Change the folder", "Cancel", "Install"}) {
        const auto button = simple(find(name, 50000).p);
        ASSERT_TRUE(button) << name;
        EXPECT_EQ(int_property(button.p, UIA_IsKeyboardFocusablePropertyId), 1) << name;
        IUnknown* invoke = nullptr;
        // The call's result and the pointer are checked apart, since S_OK may come with a null
        // pattern. The pointer carries a reference, released below.
        EXPECT_EQ(button->GetPatternProvider(UIA_InvokePatternId, &invoke), S_OK);
        EXPECT_NE(invoke, nullptr) << name;
        if (invoke != nullptr) {
            invoke->Release();
        }
    }
    // The live regions are there, empty, with their politeness.
    int polite = 0, assertive = 0;
    for (const ui::AccessibilityNode& node : nodes) {
        // The comparison adds 1 for a match and 0 otherwise.
        polite += node.properties.live == ui::LiveSetting::Polite;
        assertive += node.properties.live == ui::LiveSetting::Assertive;
    }
    EXPECT_EQ(polite, 1);
    EXPECT_EQ(assertive, 1);
}

// The radio buttons are SelectionItems of their group; Select and Toggle act as the click would,
// on the UI thread, and the change is raised once the frame shows it.
TEST_F(UiaTest, PatternsActAsTheControlsOwnInput) {
    // Both elements are found once and asked again after the frame below, so they also have to
    // follow the state they stand for.
    const auto just_you = find("Just for you", 50013);
    const auto everyone = find("Everyone on this PC", 50013);
    ASSERT_TRUE(just_you && everyone);
    auto selection_item = [](IRawElementProviderFragment* f) {
        return query<uia::ISelectionItemProvider>(f, uia::kIidSelectionItemProvider);
    };
    auto is_selected = [&](IRawElementProviderFragment* f) {
        BOOL selected = FALSE;
        EXPECT_EQ(selection_item(f)->get_IsSelected(&selected), S_OK);
        return selected != FALSE;
    };
    EXPECT_TRUE(is_selected(just_you.p));
    EXPECT_FALSE(is_selected(everyone.p));
    IRawElementProviderSimple* container = nullptr;
    // The container comes with a reference that the test releases by hand once the checks on it
    // are done.
    ASSERT_EQ(selection_item(everyone.p)->get_SelectionContainer(&container), S_OK);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(string_property(container, UIA_NamePropertyId), "Install for");
    {
        // The block ends this reference before the container's own is released.
        const auto selection = query<uia::ISelectionProvider>(container, uia::kIidSelectionProvider);
        ASSERT_TRUE(selection);
        SAFEARRAY* chosen = nullptr;
        ASSERT_EQ(selection->GetSelection(&chosen), S_OK);
        ASSERT_EQ(chosen->rgsabound[0].cElements, 1u);
        LONG at = 0;
        IUnknown* item = nullptr;
        // SafeArrayGetElement adds a reference to the item it copies out, so the item is released
        // separately from the array that also holds it.
        SafeArrayGetElement(chosen, &at, &item);
        const auto item_simple = query<IRawElementProviderSimple>(item, IID_IRawElementProviderSimple);
        EXPECT_EQ(string_property(item_simple.p, UIA_NamePropertyId), "Just for you");
        item->Release();
        SafeArrayDestroy(chosen);
    }
    container->Release();

    ASSERT_EQ(selection_item(everyone.p)->Select(), S_OK);
    // The change is visible to a client only once a frame shows it, so neither the state nor the
    // events are read before this.
    next_frame();
    EXPECT_TRUE(is_selected(everyone.p));
    EXPECT_FALSE(is_selected(just_you.p));
    // Two changes, the button that lost the selection and then the one that gained it. As boolean
    // text they read "0" and "-1".
    const auto selected = take(kPropertyChanged, UIA_SelectionItemIsSelectedPropertyId);
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0].name + "=" + narrow(selected[0].text.data(), selected[0].text.size()),
              "Just for you=0");
    EXPECT_EQ(selected[1].name + "=" + narrow(selected[1].text.data(), selected[1].text.size()),
              "Everyone on this PC=-1");

    const auto desktop = find("Add a desktop shortcut", 50002);
    ASSERT_TRUE(desktop);
    const auto toggle = query<uia::IToggleProvider>(desktop.p, uia::kIidToggleProvider);
    ASSERT_TRUE(toggle);
    // Starts at a value the test does not expect, so a call that succeeded without writing it
    // would fail the check below.
    uia::ToggleState state = uia::ToggleState_Indeterminate;
    ASSERT_EQ(toggle->get_ToggleState(&state), S_OK);
    EXPECT_EQ(state, uia::ToggleState_Off);
    ASSERT_EQ(toggle->Toggle(), S_OK);
    next_frame();
    ASSERT_EQ(toggle->get_ToggleState(&state), S_OK);
    EXPECT_EQ(state, uia::ToggleState_On);
    const auto toggled = take(kPropertyChanged, UIA_ToggleToggleStatePropertyId);
    ASSERT_EQ(toggled.size(), 1u);
    EXPECT_EQ(toggled[0].name, "Add a desktop shortcut");
    // The toggle state is an integer, so On reads "1" here, where a boolean true would read "-1".
    EXPECT_EQ(toggled[0].text, L"1");
    // The framework's own tree agrees.
    EXPECT_EQ(tree().find(ui::AccessibilityRole::CheckBox, "Add a desktop shortcut")->properties.toggled,
              ui::Toggled::True);
}

// SetFocus moves the framework's focus and raises the focus event; the same control is the same
// element across frames (its runtime id), and one that left the tree says so.
TEST_F(UiaTest, FocusIdentityAndElementsThatLeft) {
    const auto cancel = find("Cancel", 50000);
    ASSERT_TRUE(cancel);
    // Kept until the end of the frames below, then compared with the id of the element found anew.
    SAFEARRAY* first_id = nullptr;
    ASSERT_EQ(cancel->GetRuntimeId(&first_id), S_OK);
    ASSERT_EQ(cancel->SetFocus(), S_OK);
    next_frame();
    EXPECT_EQ(int_property(simple(cancel.p).p, UIA_HasKeyboardFocusPropertyId), 1);
    const auto focus = take(uia::kFocusChangedEvent);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].name, "Cancel");
    IRawElementProviderFragment* focused = nullptr;
    const auto top =
        query<IRawElementProviderFragmentRoot>(recorder.root, IID_IRawElementProviderFragmentRoot);
    ASSERT_EQ(top->GetFocus(&focused), S_OK);
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(string_property(simple(focused).p, UIA_NamePropertyId), "Cancel");
    focused->Release();
    // A control that is not a tab stop refuses the focus.
    const auto heading = find("Install Notes");
    // The refusal comes back from the call itself, so no frame is needed to see it.
    EXPECT_EQ(heading->SetFocus(), uia::kInvalidOperation);

    // Found again after the frames: the same runtime id.
    const auto again = find("Cancel", 50000);
    SAFEARRAY* second_id = nullptr;
    ASSERT_EQ(again->GetRuntimeId(&second_id), S_OK);
    // The loop below reads three integers from each id, so both lengths are made sure of first.
    ASSERT_EQ(first_id->rgsabound[0].cElements, 3u);
    ASSERT_EQ(second_id->rgsabound[0].cElements, 3u);
    for (LONG i = 0; i < 3; ++i) {
        int a = 0, b = 0;
        SafeArrayGetElement(first_id, &i, &a);
        SafeArrayGetElement(second_id, &i, &b);
        EXPECT_EQ(a, b) << i;
    }
    SafeArrayDestroy(first_id);
    SafeArrayDestroy(second_id);

    // The Working screen replaces Ready's controls: the root's children change and the old
    // elements are gone; its progress bar reads out its value, read-only.
    const auto folder = find("Change the folder", 50000);
    // Held past the change of screen on purpose, to ask an element whose control is gone.
    ASSERT_TRUE(folder);
    update(
        [](SetupState& s) {
            s.screen = Screen::Working;
            s.step = 1;
            s.progress = 0.25f;
        },
        false);
    // One event for the whole change of screen, not one for each control that came or went.
    EXPECT_EQ(take(uia::kStructureChangedEvent).size(), 1u);
    VARIANT v;
    VariantInit(&v);
    // The reference keeps the provider object alive after its control is gone, so the call is
    // valid and the answer has to be an error, not an old name.
    EXPECT_EQ(simple(folder.p)->GetPropertyValue(UIA_NamePropertyId, &v), uia::kElementNotAvailable);
    UiaRect rect{};
    EXPECT_EQ(folder->get_BoundingRectangle(&rect), uia::kElementNotAvailable);
    IRawElementProviderFragment* nowhere = nullptr;
    EXPECT_EQ(folder->Navigate(NavigateDirection_Parent, &nowhere), uia::kElementNotAvailable);
    if (nowhere != nullptr) {
        nowhere->Release();
    }
    // The interface is still handed out for an element that left; the call through it is what
    // answers "not available".
    EXPECT_EQ(query<uia::IInvokeProvider>(folder.p, uia::kIidInvokeProvider)->Invoke(),
              uia::kElementNotAvailable);

    // Points into the current tree, so it is read only until the next update draws a frame.
    const ui::AccessibilityNode* bar = tree().find(ui::AccessibilityRole::ProgressIndicator);
    ASSERT_NE(bar, nullptr);
    Com<IRawElementProviderFragment> progress;
    // Found by its bounds: the bar has no name of its own.
    const auto at =
        query<IRawElementProviderFragmentRoot>(recorder.root, IID_IRawElementProviderFragmentRoot);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    IRawElementProviderFragment* hit = nullptr;
    ASSERT_EQ(at->ElementProviderFromPoint(static_cast<double>(origin.x) + bar->bounds.center().x,
                                           static_cast<double>(origin.y) + bar->bounds.center().y, &hit),
              S_OK);
    // Takes over the reference the hit test returned.
    progress.p = hit;
    ASSERT_TRUE(progress);
    const auto range = query<uia::IRangeValueProvider>(progress.p, uia::kIidRangeValueProvider);
    ASSERT_TRUE(range);
    double value = -1, maximum = -1;
    BOOL read_only = FALSE;
    ASSERT_EQ(range->get_Value(&value), S_OK);
    ASSERT_EQ(range->get_Maximum(&maximum), S_OK);
    ASSERT_EQ(range->get_IsReadOnly(&read_only), S_OK);
    // Compared with the node's own value and maximum, so the test does not depend on the scale the
    // bar uses for a progress of 0.25.
    EXPECT_DOUBLE_EQ(value, *bar->properties.value);
    EXPECT_DOUBLE_EQ(maximum, *bar->properties.max_value);
    EXPECT_TRUE(read_only);
    EXPECT_EQ(range->SetValue(0.5), uia::kInvalidOperation);

    // A moving bar tells its value at most four times a second.
    (void)take(kPropertyChanged, UIA_RangeValueValuePropertyId);
    // Both updates happen at the same clock time, since frames do not advance it: two new values,
    // but only one event may come of them.
    update([](SetupState& s) { s.progress = 0.3f; }, false);
    update([](SetupState& s) { s.progress = 0.35f; }, false);
    EXPECT_EQ(take(kPropertyChanged, UIA_RangeValueValuePropertyId).size(), 1u);
    // Four times a second is one event in 250 ms, so after 300 ms the next value may be told
    // again.
    clock->advance(std::chrono::milliseconds(300));
    update([](SetupState& s) { s.progress = 0.4f; }, false);
    EXPECT_EQ(take(kPropertyChanged, UIA_RangeValueValuePropertyId).size(), 1u);

    // Closed: every element answers "not available".
    const auto cancel_simple = simple(again.p);
    window().close();
    // From here window() and native_window() must not be used, as there is no window left for them
    // to return; the wait asks the platform directly.
    ASSERT_TRUE(ui::testing::pump_until(*platform, [&] { return platform->window(id) == nullptr; }));
    EXPECT_EQ(cancel_simple->GetPropertyValue(UIA_NamePropertyId, &v), uia::kElementNotAvailable);
}

// An announcement raises LiveRegionChanged on its region, which tells its politeness; an assertive
// one is also a notification. No event is raised while no client listens.
TEST_F(UiaTest, AnnouncementsRaiseLiveRegionChangedWithTheirPoliteness) {
    // The fragment itself is not used: the call is made for the WM_GETOBJECT it sends, as a
    // client's would come before its events.
    ASSERT_TRUE(root());
    namespace announce = vemo_ui::components::announce;
    announce::announce("Copying files", announce::Politeness::Polite, *app);
    next_frame();
    auto live = take(uia::kLiveRegionChangedEvent);
    ASSERT_EQ(live.size(), 1u);
    // The announced text is the region's name at the moment of the event, so a client that reads
    // the region then gets the words.
    EXPECT_EQ(live[0].name, "Copying files");
    EXPECT_EQ(live[0].live, uia::kLivePolite);
    // Only the assertive announcement below is expected to arrive as a notification too.
    EXPECT_TRUE(take(kNotification).empty());

    announce::announce("Something went wrong", announce::Politeness::Assertive, *app);
    next_frame();
    live = take(uia::kLiveRegionChangedEvent);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].name, "Something went wrong");
    EXPECT_EQ(live[0].live, uia::kLiveAssertive);
    const auto notified = take(kNotification);
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0].text, L"Something went wrong");

    recorder.listening = false;
    announce::announce("Done", announce::Politeness::Polite, *app);
    next_frame();
    EXPECT_TRUE(take(uia::kLiveRegionChangedEvent).empty());
}

// --- From another process ----------------------------------------------------------------------------

// What the client program prints for each node, from the framework's tree: depth, control type,
// name, enabled state and screen bounds (whole pixels).
std::string expected_client_listing(const ui::AccessibilityTree& tree, POINT origin) {
    std::ostringstream out;
    std::function<void(std::size_t, int)> line = [&](std::size_t index, int depth) {
        const ui::AccessibilityNode& node = tree.node(index);
        // Position and origin are added first and rounded once: 100 + 24.6 gives 125. Width and
        // height are rounded by themselves, not taken from rounded edges.
        out << depth << ' ' << expected_control_type(node.properties.role) << " \""
            << node.properties.name.value_or("") << "\" " << (node.properties.disabled ? 0 : 1) << ' '
            << std::lround(static_cast<double>(origin.x) + node.bounds.origin.x) << ','
            << std::lround(static_cast<double>(origin.y) + node.bounds.origin.y) << ','
            << std::lround(node.bounds.size.width) << ',' << std::lround(node.bounds.size.height) << '\n';
        for (const std::size_t child : node.children) {
            line(child, depth + 1);
        }
    };
    for (const std::size_t top : tree.roots()) {
        line(top, 1);
    }
    return out.str();
}

// The same window, but served to a real client process: these tests compare printed text and
// record no events.
class UiaClientTest : public UiaTest {
  protected:
    void SetUp() override {
        UiaTest::SetUp();
        // Done after the base has opened the window. From here record_return is no longer called,
        // so these tests compare with tree() and leave root() and find() alone.
        uia::set_functions(nullptr);  // the system's: the client goes through UI Automation itself
    }
    // Runs the client on the window and serves it until it exits; its output, or none.
    std::optional<std::string> run_client(const std::string& arguments) {
        // A file and not a pipe, so nobody has to drain the output while this thread is busy
        // answering messages.
        const std::filesystem::path output = scratch.path() / "client.txt";
        // TRUE makes the handle inheritable; together with the TRUE passed to CreateProcessW it
        // lets the client write to it.
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        const HANDLE file = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return std::nullopt;
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // Without this flag the three handles below are ignored.
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = file;
        startup.hStdError = file;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        // The path is quoted because it may hold spaces, and the window handle goes as a decimal
        // number. The arguments are widened one char at a time, which is right for ASCII only.
        std::wstring command = L"\"" KAVREL_UIA_CLIENT_W L"\" " +
                               std::to_wstring(reinterpret_cast<std::uintptr_t>(hwnd)) + L" " +
                               std::wstring(arguments.begin(), arguments.end());
        PROCESS_INFORMATION process{};
        // CreateProcessW may write into the command line, so it gets the string's own buffer and
        // not a constant.
        const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                            nullptr, &startup, &process);
        // The client has its own inherited handle by now; this one is closed whether or not it
        // started.
        CloseHandle(file);
        if (started == 0) {
            ADD_FAILURE() << "the client did not start: " << GetLastError();
            return std::nullopt;
        }
        // The UI thread answers the client's WM_GETOBJECT while it waits.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Wakes when the client exits, when a message comes, or after 100 ms so that the limit is
        // looked at again. The limit is on the real clock, because the other process knows nothing
        // of the manual one.
        while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0 &&
               std::chrono::steady_clock::now() < limit) {
            MSG message;
            // Emptied completely, because the wait above returns only for input that has arrived
            // since the queue was last looked at. Messages sent from the other process are
            // delivered inside PeekMessageW itself, without coming out in `message`.
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        // Starts as a failure, so a status that could not be read does not pass for success.
        DWORD status = 1;
        // The loop ends on exit or on the limit; a wait of zero tells which. A client still
        // running is ended here so that it does not outlive the test.
        if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 1);
            ADD_FAILURE() << "the client did not finish";
        }
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        std::ifstream in(output, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The output goes into the failure message, as the client's errors are written to the same
        // file. The text is returned even then.
        EXPECT_EQ(status, 0u) << text;
        return text;
    }
};

// Another process reads the Ready screen's tree through UI Automation's node API, as a screen
// reader would: the same structure, control types, names, enabled states and bounds (where the
// system's core gives bounds: Wine 8.0's does not).
TEST_F(UiaClientTest, AnotherProcessReadsTheReadyScreen) {
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const auto listing = run_client("walk");
    ASSERT_TRUE(listing);
    std::vector<std::string> seen;
    std::istringstream lines(*listing);
    for (std::string line; std::getline(lines, line);) {
        seen.push_back(line);
    }
    // The window's own line has no node behind it, so it is written by hand, without bounds.
    std::vector<std::string> expected{"0 50032 \"Notes Setup\" 1"};
    std::istringstream expected_lines(expected_client_listing(tree(), origin));
    for (std::string line; std::getline(expected_lines, line);) {
        expected.push_back(line);
    }
    // Fatal, because the lines are compared by index below. `expected` has at least one line, so
    // this also makes sure that seen[0] and seen.back() exist.
    ASSERT_EQ(seen.size(), expected.size()) << *listing;
    // The root's bounds are the window's, the system's part of the node: not compared.
    seen[0] = seen[0].substr(0, seen[0].rfind(' '));
    // The last line decides for the whole listing, and the loop then demands the same of the
    // others: a system that gives bounds for only some nodes fails.
    const bool bounds = !seen.back().ends_with(" unsupported");
    for (std::size_t i = 1; i < seen.size(); ++i) {
        if (!bounds) {
            ASSERT_TRUE(seen[i].ends_with(" unsupported")) << seen[i];
            // Cuts the last field. Bounds are joined by commas and "unsupported" is one word, so
            // the last space is the one before them, even when the name holds spaces.
            seen[i] = seen[i].substr(0, seen[i].rfind(' '));
            expected[i] = expected[i].substr(0, expected[i].rfind(' '));
        }
        EXPECT_EQ(seen[i], expected[i]) << i;
    }
    EXPECT_EQ(seen[0], expected[0]);
    // Said in the output, so a pass without bounds can be told from a full one.
    if (!bounds) {
        std::cout << "The system's UI Automation core gives no bounds of a node: they were not compared.\n";
    }
}

}  // namespace
}  // namespace kavrel::setup::testing
