#pragma once

// Windows: the UI Automation provider of one window. The window answers WM_GETOBJECT with a
// fragment root whose fragments are the accessibility tree's nodes. UI Automation calls providers
// on threads of its own, so they answer from an immutable snapshot of the tree, published after
// each frame once some client has asked; actions go back to the UI thread as window messages and
// are performed there as the input they stand for. Nothing of this runs until a client asks.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/platform/platform.hpp"
#include "ui/sdl/uia_api.hpp"

namespace ui::uia {

// One node as clients see it.
struct SnapshotNode {
    std::uint64_t key = 0;  // from the element's global id: the same control keeps it across frames
    AccessibilityProperties properties;
    Bounds bounds;     // window coordinates (logical)
    UiaRect screen{};  // screen pixels
    bool focused = false;
    std::optional<std::uint64_t> tab_stop;
    std::wstring automation_id;
    std::optional<std::size_t> parent;
    std::vector<std::size_t> children;
};

struct Snapshot {
    std::vector<SnapshotNode> nodes;
    std::vector<std::size_t> top;  // the nodes without a parent: the root's children
    std::unordered_map<std::uint64_t, std::size_t> by_key;
    std::wstring window_name;
    UiaRect window_screen{};  // the client area
    const SnapshotNode* find(std::uint64_t key) const {
        const auto found = by_key.find(key);
        return found == by_key.end() ? nullptr : &nodes[found->second];
    }
};

// The tree's nodes as a snapshot: `origin` is the client area's top left on the screen and `scale`
// the device pixels per logical pixel.
std::shared_ptr<const Snapshot> make_snapshot(const AccessibilityTree& tree, POINT origin, float scale,
                                              std::wstring window_name);

// What a client asked that only the UI thread may do.
struct Action {
    enum class Kind : std::uint8_t { Click, Focus };
    Kind kind = Kind::Click;
    std::uint64_t key = 0;
};

class Bridge : public std::enable_shared_from_this<Bridge> {
  public:
    // Subclasses the window's procedure; nothing else happens until WM_GETOBJECT.
    static std::shared_ptr<Bridge> attach(HWND hwnd, const PlatformWindow& window,
                                          PlatformWindowEvents& events, Clock& clock);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // --- UI thread ----------------------------------------------------------------------------------
    // After each frame: publishes the new snapshot and raises the events its changes call for.
    void frame_drawn();
    // The window goes: clients are told, and every element answers "not available" from then on.
    void detach();

    // --- Any thread ---------------------------------------------------------------------------------
    std::shared_ptr<const Snapshot> snapshot() const;
    void post(Action action);
    HWND hwnd() const { return hwnd_; }
    const Functions& functions() const { return *functions_; }
    // The root element (AddRef'd), none once detached.
    IRawElementProviderSimple* root();
    // A new element for a node of the snapshot (AddRef'd).
    IRawElementProviderSimple* element(std::uint64_t key);

  private:
    Bridge(HWND hwnd, const PlatformWindow& window, PlatformWindowEvents& events, Clock& clock);
    static LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    std::optional<LRESULT> get_object(WPARAM wparam, LPARAM lparam);
    std::shared_ptr<const Snapshot> capture() const;
    void publish(std::shared_ptr<const Snapshot> next, bool raise);
    void raise_changes(const Snapshot& before, const Snapshot& after);
    void perform_actions();

    HWND hwnd_;
    const PlatformWindow& window_;
    PlatformWindowEvents& events_;
    Clock& clock_;
    WNDPROC previous_ = nullptr;
    const Functions* functions_ = nullptr;
    bool listening_ = false;  // a client sent WM_GETOBJECT
    IRawElementProviderSimple* root_ = nullptr;
    // The last RangeValue.Value raised for each moving node, and when.
    std::unordered_map<std::uint64_t, std::pair<double, std::optional<Instant>>> raised_values_;

    mutable std::mutex mutex_;
    std::shared_ptr<const Snapshot> snapshot_;  // none before the first client and after detach
    std::vector<Action> actions_;
    bool detached_ = false;
};

// The functions every bridge uses: the system's, or (tests) a table whose raising functions record.
// Null goes back to the system's. Set before the bridge first answers.
void set_functions(const Functions* functions);
// uiautomationcore.dll's, loaded from the system folder; members are null where it lacks them.
const Functions& system_functions();

}  // namespace ui::uia
