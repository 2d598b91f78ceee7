/*
 * Serves a window's accessibility tree to UI Automation clients such as screen readers. Nothing is
 * built until WM_GETOBJECT first asks for the root; after that each drawn frame copies the tree
 * into a constant Snapshot, swaps it in under mutex_ and raises events for the differences from
 * the one before. An Element holds just a key and the Bridge, and reads its node from the current
 * snapshot instead of the live tree. Focus and click requests travel the other way, through a
 * queue and a posted message to the window procedure. Detaching is required, because the Bridge
 * and its root element own each other.
 */
#include "ui/sdl/uia_bridge.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>

#include "ui/elements/element_id.hpp"
#include "ui/sdl/sdl_os.hpp"

namespace ui::uia {

namespace {

// Window property under which the procedure finds its Bridge. It holds a raw pointer and keeps
// nothing alive.
constexpr const wchar_t* kBridgeProperty = L"kavrel-uia-bridge";
constexpr const wchar_t* kFrameworkId = L"ui";
constexpr const wchar_t* kProviderDescription = L"Kavrel UI: the window's accessibility tree";
// A moving progress bar tells its value at most this often.
constexpr auto kValueInterval = std::chrono::milliseconds(250);

// Null stands for the system's own functions. A Bridge reads this when it starts to listen and
// keeps the pointer, so a later change doesn't reach it, and the table has to outlive it.
std::atomic<const Functions*> g_functions{nullptr};

// Registered by name, so that the number can't collide with the window's own WM_USER or WM_APP
// messages. The static keeps it to one registration per process.
UINT action_message() {
    static const UINT message = RegisterWindowMessageW(L"kavrel-uia-action");
    return message;
}

// Folds a value into a running hash; the order of the calls matters. From a zero seed the shifts
// add nothing, so mix(0, 1) is the constant plus one, 0x9e3779b97f4a7c16.
std::uint64_t mix(std::uint64_t seed, std::uint64_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
    return seed;
}

// Gives null both for a library that didn't load and for a name it doesn't export, so callers need
// a single test. The cast goes through void (*)(), a type GCC's function cast warning accepts.
template <typename F>
F library_function(HMODULE module, const char* name) {
    return module == nullptr
               ? nullptr
               : reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// VARIANT_TRUE is -1, not 1, so a C++ bool can't simply be assigned.
VARIANT variant_bool(bool value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

VARIANT variant_int(int value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT variant_double(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

// Allocates a string that belongs to whoever receives the VARIANT, who must free it with
// VariantClear. The length is passed along, so a null character inside the text doesn't cut it
// short.
VARIANT variant_string(const std::wstring& value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    return v;
}

// Each role's control type, in the roles' order.
constexpr std::array<int, static_cast<std::size_t>(AccessibilityRole::Count)> kControlTypes = {
    kCustom,    kPane,     kWindow,      kGroup,       kGroup, kWindow, kButton,
    kHyperlink, kCheckBox, kRadioButton, kGroup,       kEdit,  kText,   kImage,
    kText,      kList,     kListItem,    kProgressBar, kText,  kText,   kTitleBar,
};

// The role is used directly as the index, so the table must follow the enum's order. Too many
// entries don't compile, but a missing last one would silently read as 0.
int control_type(const AccessibilityProperties& p) {
    return kControlTypes[static_cast<std::size_t>(p.role)];
}

bool invokable(const AccessibilityProperties& p) {
    return p.role == AccessibilityRole::Button || p.role == AccessibilityRole::Link;
}
// A check box without a toggled value has no state to report, so it isn't offered as a toggle.
bool toggles(const AccessibilityProperties& p) {
    return p.role == AccessibilityRole::CheckBox && p.toggled.has_value();
}
// A choice counts as selected through either property. Selection queries, clicks and events all go
// through this one test, which keeps their answers consistent.
bool is_selected(const AccessibilityProperties& p) {
    return p.selected || p.toggled == Toggled::True;
}
// A missing value reads as off. This matters in raise_changes, where the older node may have had
// no toggled value yet.
ToggleState toggle_state(const AccessibilityProperties& p) {
    switch (p.toggled.value_or(Toggled::False)) {
        case Toggled::True:
            return ToggleState_On;
        case Toggled::Mixed:
            return ToggleState_Indeterminate;
        case Toggled::False:
            break;
    }
    return ToggleState_Off;
}
int live_setting(LiveSetting live) {
    return live == LiveSetting::Polite      ? kLivePolite
           : live == LiveSetting::Assertive ? kLiveAssertive
                                            : kLiveOff;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// A node's element: one COM object serves every interface a node may need; each call looks its node
// up in the bridge's current snapshot, so an element whose control left answers "not available".
class Element final : public IRawElementProviderSimple,
                      public IRawElementProviderFragment,
                      public IRawElementProviderFragmentRoot,
                      public IInvokeProvider,
                      public IToggleProvider,
                      public ISelectionProvider,
                      public ISelectionItemProvider,
                      public IRangeValueProvider,
                      public IExpandCollapseProvider {
  public:
    // Key 0: the window itself, the fragment root.
    Element(std::shared_ptr<Bridge> bridge, std::uint64_t key) : bridge_(std::move(bridge)), key_(key) {}

    // --- IUnknown -----------------------------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        // COM requires the out pointer to be null on failure, hence the clearing before the id is
        // looked at.
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        // Each interface has its own base subobject and so its own address: the cast must name the
        // base asked for, or the caller would use the wrong method table. IUnknown must give the
        // same pointer on every request, since COM compares it for identity; here it is the
        // IRawElementProviderSimple one.
        if (riid == IID_IUnknown || riid == IID_IRawElementProviderSimple) {
            *out = static_cast<IRawElementProviderSimple*>(this);
        } else if (riid == IID_IRawElementProviderFragment) {
            *out = static_cast<IRawElementProviderFragment*>(this);
        } else if (riid == IID_IRawElementProviderFragmentRoot && key_ == 0) {
            *out = static_cast<IRawElementProviderFragmentRoot*>(this);
        } else if (riid == kIidInvokeProvider) {
            *out = static_cast<IInvokeProvider*>(this);
        } else if (riid == kIidToggleProvider) {
            *out = static_cast<IToggleProvider*>(this);
        } else if (riid == kIidSelectionProvider) {
            *out = static_cast<ISelectionProvider*>(this);
        } else if (riid == kIidSelectionItemProvider) {
            *out = static_cast<ISelectionItemProvider*>(this);
        } else if (riid == kIidRangeValueProvider) {
            *out = static_cast<IRangeValueProvider*>(this);
        } else if (riid == kIidExpandCollapseProvider) {
            *out = static_cast<IExpandCollapseProvider*>(this);
        } else {
            // Also the answer for the fragment root interface on any element but the window's.
            // Pattern interfaces are granted whatever the role is; GetPatternProvider decides
            // which patterns a node really offers.
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the object may be gone by the time it is returned.
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // --- IRawElementProviderSimple --------------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(enum ProviderOptions* options) override {
        if (options == nullptr) {
            return E_POINTER;
        }
        // Free-threaded: every answer comes from the snapshot.
        *options = ProviderOptions_ServerSideProvider;
        return S_OK;
    }

    // A pattern the node doesn't support is a success with a null result, not an error. The test
    // is made on the current properties, so the same element may gain or lose a pattern, for
    // instance when its expanded value appears.
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        const auto snapshot = bridge_->snapshot();
        const SnapshotNode* node = lookup(snapshot);
        if (node == nullptr) {
            // The window has no node of its own and offers no patterns; it is unavailable only
            // once the snapshot is gone.
            return key_ == 0 && snapshot ? S_OK : kElementNotAvailable;
        }
        const AccessibilityProperties& p = node->properties;
        const bool has =
            (pattern == UIA_InvokePatternId && invokable(p)) ||
            (pattern == UIA_TogglePatternId && toggles(p)) ||
            (pattern == UIA_SelectionItemPatternId && p.role == AccessibilityRole::RadioButton) ||
            (pattern == UIA_SelectionPatternId && p.role == AccessibilityRole::RadioGroup) ||
            (pattern == UIA_RangeValuePatternId && p.role == AccessibilityRole::ProgressIndicator) ||
            (pattern == UIA_ExpandCollapsePatternId && p.expanded.has_value());
        // IUnknown is a base many times over, so the conversion has to go through one named
        // interface. The client then asks that pointer for the pattern's interface.
        if (has) {
            *out = static_cast<IRawElementProviderSimple*>(this);
            AddRef();
        }
        return S_OK;
    }

    // Properties not handled here are left as an empty VARIANT with S_OK, which tells UI
    // Automation that this provider has no value for them.
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        VariantInit(out);
        const auto snapshot = bridge_->snapshot();
        if (!snapshot) {
            return kElementNotAvailable;
        }
        // The window isn't in the node list, so its few properties are answered from the
        // snapshot's own fields and constants.
        if (key_ == 0) {
            switch (property) {
                case UIA_ControlTypePropertyId:
                    *out = variant_int(kWindow);
                    break;
                case UIA_NamePropertyId:
                    *out = variant_string(snapshot->window_name);
                    break;
                case UIA_FrameworkIdPropertyId:
                    *out = variant_string(kFrameworkId);
                    break;
                case UIA_ProviderDescriptionPropertyId:
                    *out = variant_string(kProviderDescription);
                    break;
                case UIA_IsEnabledPropertyId:
                    *out = variant_bool(true);
                    break;
                default:
                    break;
            }
            return S_OK;
        }
        const SnapshotNode* node = snapshot->find(key_);
        if (node == nullptr) {
            return kElementNotAvailable;
        }
        const AccessibilityProperties& p = node->properties;
        // An unnamed generic node is just layout. It stays in the raw tree but is left out of the
        // control and content views, so that readers don't stop on it; a name brings it back.
        const bool generic = p.role == AccessibilityRole::Generic && !p.name;
        switch (property) {
            case UIA_ControlTypePropertyId:
                *out = variant_int(control_type(p));
                break;
            case UIA_NamePropertyId:
                if (p.name) {
                    *out = variant_string(sdl_os::widen(*p.name));
                }
                break;
            case UIA_HelpTextPropertyId:
                if (p.description) {
                    *out = variant_string(sdl_os::widen(*p.description));
                }
                break;
            case UIA_IsEnabledPropertyId:
                *out = variant_bool(!p.disabled);
                break;
            // Having a tab stop is what makes a control focusable here, and SetFocus applies the
            // same test.
            case UIA_IsKeyboardFocusablePropertyId:
                *out = variant_bool(node->tab_stop.has_value());
                break;
            case UIA_HasKeyboardFocusPropertyId:
                *out = variant_bool(node->focused);
                break;
            case UIA_IsRequiredForFormPropertyId:
                *out = variant_bool(p.required);
                break;
            case UIA_IsDataValidForFormPropertyId:
                *out = variant_bool(!p.invalid);
                break;
            // Position and size are given only when the node sets them; a 0 in their place would
            // be read as a real value.
            case UIA_PositionInSetPropertyId:
                if (p.position_in_set) {
                    *out = variant_int(static_cast<int>(*p.position_in_set));
                }
                break;
            case UIA_SizeOfSetPropertyId:
                if (p.set_size) {
                    *out = variant_int(static_cast<int>(*p.set_size));
                }
                break;
            case UIA_AutomationIdPropertyId:
                if (!node->automation_id.empty()) {
                    *out = variant_string(node->automation_id);
                }
                break;
            case UIA_FrameworkIdPropertyId:
                *out = variant_string(kFrameworkId);
                break;
            case UIA_ProviderDescriptionPropertyId:
                *out = variant_string(kProviderDescription);
                break;
            // Headings carry no level here, so each is given as level 1: 80050 + 1 = 80051.
            case UIA_HeadingLevelPropertyId:
                *out = variant_int(p.role == AccessibilityRole::Heading ? kHeadingLevelNone + 1
                                                                        : kHeadingLevelNone);
                break;
            case UIA_IsDialogPropertyId:
                *out = variant_bool(p.role == AccessibilityRole::Dialog);
                break;
            // An alert with no live setting of its own counts as assertive. raise_changes applies
            // the same rule when it decides whether to send a notification.
            case UIA_LiveSettingPropertyId:
                *out = variant_int(p.role == AccessibilityRole::Alert && p.live == LiveSetting::Off
                                       ? kLiveAssertive
                                       : live_setting(p.live));
                break;
            case UIA_IsControlElementPropertyId:
            case UIA_IsContentElementPropertyId:
                *out = variant_bool(!generic);
                break;
            // Only the node's size decides this: a width of 0 with a height of 20 is off screen,
            // whatever the position.
            case UIA_IsOffscreenPropertyId:
                *out = variant_bool(node->bounds.size.width <= 0 || node->bounds.size.height <= 0);
                break;
            default:
                break;
        }
        return S_OK;
    }

    // The window's element returns the system's provider for the handle, and UI Automation merges
    // the two, so the frame and handle properties come from there. Other elements have no window,
    // which a null with S_OK expresses.
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        if (key_ != 0) {
            return S_OK;
        }
        const auto host = bridge_->functions().host_provider_from_hwnd;
        return host == nullptr ? S_OK : host(bridge_->hwnd(), out);
    }

    // --- IRawElementProviderFragment ------------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE Navigate(enum NavigateDirection direction,
                                       IRawElementProviderFragment** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        const auto snapshot = bridge_->snapshot();
        if (!snapshot) {
            return kElementNotAvailable;
        }
        // No value means there is no neighbour and leaves the result null. It can't be replaced by
        // key 0, which is a real target: the window.
        std::optional<std::uint64_t> target;
        // The root answers only for its children. Its own parent and siblings belong to the
        // desktop's tree, which the host provider covers.
        if (key_ == 0) {
            if (!snapshot->top.empty()) {
                if (direction == NavigateDirection_FirstChild) {
                    target = snapshot->nodes[snapshot->top.front()].key;
                } else if (direction == NavigateDirection_LastChild) {
                    target = snapshot->nodes[snapshot->top.back()].key;
                }
            }
        } else {
            const SnapshotNode* node = snapshot->find(key_);
            if (node == nullptr) {
                return kElementNotAvailable;
            }
            // Nodes without a parent are siblings of one another through the snapshot's top list.
            const std::vector<std::size_t>& siblings =
                node->parent ? snapshot->nodes[*node->parent].children : snapshot->top;
            // Finds the node's place by its index. With siblings {4, 7, 9} and self 7 the place is
            // 1, so next is 9 and previous is 4. If it weren't listed, place would equal the
            // list's size, and both sibling cases below would then give nothing.
            const std::size_t self = snapshot->by_key.at(key_);
            std::size_t place = 0;
            while (place < siblings.size() && siblings[place] != self) {
                ++place;
            }
            switch (direction) {
                case NavigateDirection_Parent:
                    // A top node's parent is the window, written as key 0 and turned into the root
                    // element below.
                    target = node->parent ? snapshot->nodes[*node->parent].key : 0;
                    break;
                case NavigateDirection_NextSibling:
                    if (place + 1 < siblings.size()) {
                        target = snapshot->nodes[siblings[place + 1]].key;
                    }
                    break;
                case NavigateDirection_PreviousSibling:
                    if (place > 0 && place < siblings.size()) {
                        target = snapshot->nodes[siblings[place - 1]].key;
                    }
                    break;
                case NavigateDirection_FirstChild:
                    if (!node->children.empty()) {
                        target = snapshot->nodes[node->children.front()].key;
                    }
                    break;
                case NavigateDirection_LastChild:
                    if (!node->children.empty()) {
                        target = snapshot->nodes[node->children.back()].key;
                    }
                    break;
            }
        }
        if (target) {
            *out = fragment(*target == 0 ? bridge_->root() : bridge_->element(*target));
        }
        return S_OK;
    }

    // Clients compare runtime ids to tell whether two elements are the same control. Since a new
    // Element is made on each request, the id has to come from the key and not from the object.
    HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        if (key_ == 0) {
            return S_OK;  // the window's own id, which UI Automation makes from the handle
        }
        if (lookup(bridge_->snapshot()) == nullptr) {
            return kElementNotAvailable;
        }
        // The 64-bit key is split into two ints, low half first: 0x0000000200000005 gives {3, 5,
        // 2}.
        const int id[] = {kAppendRuntimeId, static_cast<int>(key_ & 0xffffffffu),
                          static_cast<int>(key_ >> 32)};
        *out = SafeArrayCreateVector(VT_I4, 0, 3);
        if (*out == nullptr) {
            return E_OUTOFMEMORY;
        }
        for (LONG i = 0; i < 3; ++i) {
            SafeArrayPutElement(*out, &i, const_cast<int*>(&id[i]));
        }
        return S_OK;
    }

    // Screen pixels, worked out when the snapshot was made, so no window call is needed here.
    HRESULT STDMETHODCALLTYPE get_BoundingRectangle(struct UiaRect* out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = {};
        const auto snapshot = bridge_->snapshot();
        if (!snapshot) {
            return kElementNotAvailable;
        }
        if (key_ == 0) {
            *out = snapshot->window_screen;
            return S_OK;
        }
        const SnapshotNode* node = snapshot->find(key_);
        if (node == nullptr) {
            return kElementNotAvailable;
        }
        *out = node->screen;
        return S_OK;
    }

    // Null means that no other window's provider is hosted inside this tree.
    HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** out) override {
        if (out != nullptr) {
            *out = nullptr;
        }
        return S_OK;
    }

    // Queues the request and returns before the focus has moved. The window's element accepts
    // without doing anything, since it has no tab stop to focus.
    HRESULT STDMETHODCALLTYPE SetFocus() override {
        const SnapshotNode* node = lookup(bridge_->snapshot());
        if (node == nullptr) {
            return key_ == 0 ? S_OK : kElementNotAvailable;
        }
        if (!node->tab_stop) {
            return kInvalidOperation;
        }
        bridge_->post({Action::Kind::Focus, key_});
        return S_OK;
    }

    // After detach there is no root to hand out, so the element answers that it is unavailable.
    HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        IRawElementProviderSimple* root = bridge_->root();
        if (root == nullptr) {
            return kElementNotAvailable;
        }
        const HRESULT result =
            root->QueryInterface(IID_IRawElementProviderFragmentRoot, reinterpret_cast<void**>(out));
        // root() gave a reference of its own and QueryInterface added one for the caller, so the
        // first is dropped whether or not the query succeeded.
        root->Release();
        return result;
    }

    // --- IRawElementProviderFragmentRoot ----------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double x, double y,
                                                       IRawElementProviderFragment** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        const auto snapshot = bridge_->snapshot();
        if (!snapshot) {
            return kElementNotAvailable;
        }
        // The right and bottom edges are left out: a node at left 100 with width 50 contains 149
        // but not 150, so of two touching nodes only one matches.
        auto inside = [&](const UiaRect& r) {
            return x >= r.left && y >= r.top && x < r.left + r.width && y < r.top + r.height;
        };
        // The deepest node under the point; of siblings, the one drawn last.
        const std::vector<std::size_t>* level = &snapshot->top;
        std::optional<std::uint64_t> found;
        // Each round searches one level and goes down into the node it hits, until no child
        // contains the point. Siblings are tried from the last to the first. A child is reached
        // only through a parent that contains the point too, so a part that sticks out of its
        // parent isn't found. With no hit at all the answer is the window.
        for (bool descended = true; descended;) {
            descended = false;
            for (auto it = level->rbegin(); it != level->rend(); ++it) {
                const SnapshotNode& node = snapshot->nodes[*it];
                if (inside(node.screen)) {
                    found = node.key;
                    level = &node.children;
                    descended = true;
                    break;
                }
            }
        }
        *out = fragment(found ? bridge_->element(*found) : bridge_->root());
        return S_OK;
    }

    // No focused node is a success with a null result; the window isn't given in its place.
    HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        const auto snapshot = bridge_->snapshot();
        if (!snapshot) {
            return kElementNotAvailable;
        }
        for (const SnapshotNode& node : snapshot->nodes) {
            if (node.focused) {
                *out = fragment(bridge_->element(node.key));
                break;
            }
        }
        return S_OK;
    }

    // --- Patterns ----------------------------------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE Invoke() override {
        return click_if([](const AccessibilityProperties&) { return true; });
    }

    // Clicks whatever the present state is and leaves the next one to the control, including where
    // a mixed box goes.
    HRESULT STDMETHODCALLTYPE Toggle() override {
        return click_if([](const AccessibilityProperties&) { return true; });
    }
    HRESULT STDMETHODCALLTYPE get_ToggleState(ToggleState* out) override {
        return read(out, [](const SnapshotNode& n) { return toggle_state(n.properties); });
    }

    // Collects the chosen radio buttons at any depth below the group, so buttons inside layout
    // nodes are found. None chosen gives an empty array, not null.
    HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        const auto snapshot = bridge_->snapshot();
        const SnapshotNode* group = lookup(snapshot);
        if (group == nullptr) {
            return kElementNotAvailable;
        }
        std::vector<std::uint64_t> chosen;
        // A stack walked without recursion. Children are pushed in reverse so that they come off
        // in tree order: for children 1 and 2, where 1 has a child 5, the visits are 1, 5, 2.
        std::vector<std::size_t> pending(group->children.rbegin(), group->children.rend());
        while (!pending.empty()) {
            const SnapshotNode& node = snapshot->nodes[pending.back()];
            pending.pop_back();
            if (node.properties.role == AccessibilityRole::RadioButton && is_selected(node.properties)) {
                chosen.push_back(node.key);
            }
            pending.insert(pending.end(), node.children.rbegin(), node.children.rend());
        }
        *out = SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(chosen.size()));
        if (*out == nullptr) {
            return E_OUTOFMEMORY;
        }
        // Each element is created with one reference for this loop. Releasing it after the put
        // leaves the array as the sole owner.
        for (LONG i = 0; i < static_cast<LONG>(chosen.size()); ++i) {
            IRawElementProviderSimple* item = bridge_->element(chosen[static_cast<std::size_t>(i)]);
            SafeArrayPutElement(*out, &i, item);  // the array keeps its own reference
            item->Release();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CanSelectMultiple(BOOL* out) override {
        return read(out, [](const SnapshotNode&) { return FALSE; });
    }
    HRESULT STDMETHODCALLTYPE get_IsSelectionRequired(BOOL* out) override {
        return read(out, [](const SnapshotNode&) { return TRUE; });
    }

    // Selecting the chosen button again succeeds without a click, so a repeated request has no
    // side effect on the control.
    HRESULT STDMETHODCALLTYPE Select() override {
        return click_if([](const AccessibilityProperties& p) { return !is_selected(p); });
    }
    HRESULT STDMETHODCALLTYPE AddToSelection() override {
        const SnapshotNode* node = lookup(bridge_->snapshot());
        if (node == nullptr) {
            return kElementNotAvailable;
        }
        // A radio group holds one choice: adding is selecting, which only the chosen one may ask.
        return is_selected(node->properties) ? S_OK : kInvalidOperation;
    }
    // The chosen button can't be cleared without choosing another, so that is refused; for a
    // button that isn't chosen there is nothing to do.
    HRESULT STDMETHODCALLTYPE RemoveFromSelection() override {
        const SnapshotNode* node = lookup(bridge_->snapshot());
        if (node == nullptr) {
            return kElementNotAvailable;
        }
        return is_selected(node->properties) ? kInvalidOperation : S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsSelected(BOOL* out) override {
        return read(out, [](const SnapshotNode& n) { return is_selected(n.properties) ? TRUE : FALSE; });
    }
    // Climbs to the nearest radio group, past any layout nodes between. A button outside a group
    // gets null with S_OK.
    HRESULT STDMETHODCALLTYPE get_SelectionContainer(IRawElementProviderSimple** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        const auto snapshot = bridge_->snapshot();
        const SnapshotNode* node = lookup(snapshot);
        if (node == nullptr) {
            return kElementNotAvailable;
        }
        for (auto parent = node->parent; parent; parent = snapshot->nodes[*parent].parent) {
            if (snapshot->nodes[*parent].properties.role == AccessibilityRole::RadioGroup) {
                *out = bridge_->element(snapshot->nodes[*parent].key);
                break;
            }
        }
        return S_OK;
    }

    // The range is a progress bar, which clients may only read: even a valid number is refused, in
    // line with get_IsReadOnly.
    HRESULT STDMETHODCALLTYPE SetValue(double) override {
        return lookup(bridge_->snapshot()) == nullptr ? kElementNotAvailable : kInvalidOperation;
    }
    // Without a value the bar reads 0, and without limits the range is 0 to 1, so a value of 0.4
    // alone reads as 40 percent.
    HRESULT STDMETHODCALLTYPE get_Value(double* out) override {
        return read(out, [](const SnapshotNode& n) { return n.properties.value.value_or(0.0); });
    }
    HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* out) override {
        return read(out, [](const SnapshotNode&) { return TRUE; });
    }
    HRESULT STDMETHODCALLTYPE get_Maximum(double* out) override {
        return read(out, [](const SnapshotNode& n) { return n.properties.max_value.value_or(1.0); });
    }
    HRESULT STDMETHODCALLTYPE get_Minimum(double* out) override {
        return read(out, [](const SnapshotNode& n) { return n.properties.min_value.value_or(0.0); });
    }
    // Both step sizes are 0, as the value can't be stepped.
    HRESULT STDMETHODCALLTYPE get_LargeChange(double* out) override {
        return read(out, [](const SnapshotNode&) { return 0.0; });
    }
    HRESULT STDMETHODCALLTYPE get_SmallChange(double* out) override {
        return read(out, [](const SnapshotNode&) { return 0.0; });
    }

    // Clicks only when the state is known to be the opposite one. An optional without a value
    // equals neither false nor true, so a node that can't expand is never clicked from here or
    // from Collapse.
    HRESULT STDMETHODCALLTYPE Expand() override {
        return click_if([](const AccessibilityProperties& p) { return p.expanded == false; });
    }
    HRESULT STDMETHODCALLTYPE Collapse() override {
        return click_if([](const AccessibilityProperties& p) { return p.expanded == true; });
    }
    HRESULT STDMETHODCALLTYPE get_ExpandCollapseState(ExpandCollapseState* out) override {
        return read(out, [](const SnapshotNode& n) {
            return n.properties.expanded.value_or(false) ? ExpandCollapseState_Expanded
                                                         : ExpandCollapseState_Collapsed;
        });
    }

  private:
    ~Element() = default;

    // Gives null for the window as well as for a node that has left, so callers that treat the
    // window differently must test key_ themselves. The pointer leads into the snapshot and is
    // valid only while that is alive.
    const SnapshotNode* lookup(const std::shared_ptr<const Snapshot>& snapshot) const {
        return snapshot && key_ != 0 ? snapshot->find(key_) : nullptr;
    }

    // Shared body of the simple getters: checks the pointer, finds the node and stores what
    // `value` makes of it. On failure *out is left as it was.
    template <typename T, typename F>
    HRESULT read(T* out, F&& value) const {
        if (out == nullptr) {
            return E_POINTER;
        }
        // Holding the shared pointer keeps this snapshot, and the node in it, alive while `value`
        // runs, even if a new frame is published meanwhile.
        const auto snapshot = bridge_->snapshot();
        const SnapshotNode* node = lookup(snapshot);
        if (node == nullptr) {
            return kElementNotAvailable;
        }
        *out = value(*node);
        return S_OK;
    }

    // The click the control would get, on the UI thread, when `wanted` says the state calls for one.
    template <typename F>
    HRESULT click_if(F&& wanted) {
        const SnapshotNode* node = lookup(bridge_->snapshot());
        if (node == nullptr) {
            return kElementNotAvailable;
        }
        // Tested before `wanted`, so a disabled control gives an error even when its state already
        // is the one asked for.
        if (node->properties.disabled) {
            return kElementNotEnabled;
        }
        // S_OK says that the request was accepted, not that the click has happened; it follows
        // when the window handles the posted message. It is also the answer when no click is
        // needed.
        if (wanted(node->properties)) {
            bridge_->post({Action::Kind::Click, key_});
        }
        return S_OK;
    }

    // Takes over the caller's reference and returns one on the fragment interface: the query adds
    // one and the release drops the old one. A null passes through, which happens when root() is
    // called after detach.
    static IRawElementProviderFragment* fragment(IRawElementProviderSimple* simple) {
        if (simple == nullptr) {
            return nullptr;
        }
        IRawElementProviderFragment* result = nullptr;
        simple->QueryInterface(IID_IRawElementProviderFragment, reinterpret_cast<void**>(&result));
        simple->Release();
        return result;
    }

    // Starts at 1 for whoever made the element, who must release it or pass it on. Atomic, because
    // clients may add and release from different threads.
    std::atomic<ULONG> references_{1};
    std::shared_ptr<Bridge> bridge_;
    std::uint64_t key_;
};

#pragma GCC diagnostic pop

IRawElementProviderSimple* as_simple(Element* element) {
    return static_cast<IRawElementProviderSimple*>(element);
}

}  // namespace

// ============================================================================================
// [SECTION] Snapshot
// ============================================================================================

std::shared_ptr<const Snapshot> make_snapshot(const AccessibilityTree& tree, POINT origin, float scale,
                                              std::wstring window_name) {
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->window_name = std::move(window_name);
    const auto& nodes = tree.nodes();
    snapshot->nodes.resize(nodes.size());
    snapshot->by_key.reserve(nodes.size());
    // A node knows its parent but not its place there, so the places are gathered from the
    // parents' child lists before any key is made.
    std::vector<std::size_t> places(nodes.size(), 0);  // each node's place among its siblings
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        for (std::size_t c = 0; c < nodes[i].children.size(); ++c) {
            places[nodes[i].children[c]] = c;
        }
    }
    std::size_t top_place = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const AccessibilityNode& from = nodes[i];
        SnapshotNode& to = snapshot->nodes[i];
        // Parents come before their children, so a node without an id takes its key from its
        // parent's and its place there; an id that appears twice is told apart the same way.
        const std::uint64_t parent_key = from.parent ? snapshot->nodes[*from.parent].key : 0;
        // Nodes without a parent are numbered in the order they occur, by a counter that moves
        // only for them.
        const std::size_t place = from.parent ? places[i] : top_place++;
        std::uint64_t key =
            from.element ? static_cast<std::uint64_t>(from.element->hash())
                         : mix(mix(parent_key, place + 1), static_cast<std::uint64_t>(from.properties.role));
        // Key 0 means the window, so no node may have it, and by_key needs each key once. With two
        // nodes of hash 42 the first keeps 42, and the second, at place 1, becomes mix(42, 2). The
        // + 1 makes the first place count as well. Keys have to come out the same from frame to
        // frame while the tree is unchanged, because clients and raise_changes recognise a control
        // by them.
        while (key == 0 || snapshot->by_key.contains(key)) {
            key = mix(key, place + 1);
        }
        to.key = key;
        snapshot->by_key.emplace(key, i);
        to.properties = from.properties;
        to.bounds = from.bounds;
        // Scales the window's units to pixels and then adds the client area's corner. With origin
        // (100, 50) and scale 1.5, bounds at (10, 20) of size 40 by 10 become left 115, top 80,
        // width 60 and height 15.
        to.screen = {static_cast<double>(origin.x) + from.bounds.origin.x * scale,
                     static_cast<double>(origin.y) + from.bounds.origin.y * scale,
                     static_cast<double>(from.bounds.size.width * scale),
                     static_cast<double>(from.bounds.size.height * scale)};
        to.focused = from.focused;
        to.tab_stop = from.tab_stop;
        // Only the last part of the id is shown to clients, so it may repeat in different
        // branches; lookups use the key instead.
        if (from.element && !from.element->empty()) {
            to.automation_id = sdl_os::widen(from.element->last().to_string());
        }
        to.parent = from.parent;
        to.children = from.children;
        // Holds indices, as the child lists do, so navigation and hit testing treat the top level
        // like any other.
        if (!from.parent) {
            snapshot->top.push_back(i);
        }
    }
    return snapshot;
}

// ============================================================================================
// [SECTION] Bridge
// ============================================================================================

void set_functions(const Functions* functions) {
    g_functions.store(functions);
}

// Loads the library on the first call and keeps it for the life of the process, since the pointers
// would dangle if it were freed. The static's initialisation runs once even if several threads
// arrive together. If the load fails, each entry is null.
const Functions& system_functions() {
    static const Functions functions = [] {
        Functions f;
        const HMODULE module = LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        f.return_raw_element_provider =
            library_function<decltype(f.return_raw_element_provider)>(module, "UiaReturnRawElementProvider");
        f.host_provider_from_hwnd =
            library_function<decltype(f.host_provider_from_hwnd)>(module, "UiaHostProviderFromHwnd");
        f.raise_automation_event =
            library_function<decltype(f.raise_automation_event)>(module, "UiaRaiseAutomationEvent");
        f.raise_property_changed_event = library_function<decltype(f.raise_property_changed_event)>(
            module, "UiaRaiseAutomationPropertyChangedEvent");
        f.raise_structure_changed_event = library_function<decltype(f.raise_structure_changed_event)>(
            module, "UiaRaiseStructureChangedEvent");
        f.clients_are_listening =
            library_function<decltype(f.clients_are_listening)>(module, "UiaClientsAreListening");
        f.raise_notification_event =
            library_function<decltype(f.raise_notification_event)>(module, "UiaRaiseNotificationEvent");
        return f;
    }();
    return functions;
}

Bridge::Bridge(HWND hwnd, const PlatformWindow& window, PlatformWindowEvents& events, Clock& clock)
    : hwnd_(hwnd), window_(window), events_(events), clock_(clock) {}

Bridge::~Bridge() = default;

// Installs the hook on an existing window. The Bridge has to be owned by a shared_ptr from the
// start, because the elements it makes take their share through shared_from_this().
std::shared_ptr<Bridge> Bridge::attach(HWND hwnd, const PlatformWindow& window, PlatformWindowEvents& events,
                                       Clock& clock) {
    std::shared_ptr<Bridge> bridge(new Bridge(hwnd, window, events, clock));
    (void)action_message();
    // Set before the procedure is replaced: without the property window_procedure can't find the
    // Bridge and would pass messages to DefWindowProcW, past the window's own procedure.
    SetPropW(hwnd, kBridgeProperty, bridge.get());
    bridge->previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Bridge::window_procedure)));
    return bridge;
}

// Cuts the Bridge off from the window and from its clients; a second call does nothing. Clients
// may hold elements long after this, and these keep the Bridge object in memory but find no
// snapshot and answer that they are unavailable.
void Bridge::detach() {
    {
        // The flag goes up first and under the lock, so that from here on publish, post and root
        // refuse their work while the rest is taken down.
        std::lock_guard lock(mutex_);
        if (detached_) {
            return;
        }
        detached_ = true;
        snapshot_.reset();
        actions_.clear();
    }
    // Tells UI Automation that the window's providers are gone.
    if (listening_ && functions_->return_raw_element_provider != nullptr) {
        functions_->return_raw_element_provider(hwnd_, 0, 0, nullptr);
    }
    // Restores the old procedure only while ours is the one installed; otherwise this would cut
    // out a hook that was placed on top later.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd_, GWLP_WNDPROC)) == &Bridge::window_procedure) {
        SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        RemovePropW(hwnd_, kBridgeProperty);
    }
    // Ends the circle of ownership: root_ holds the element, and the element holds a share of this
    // Bridge. The pointer is taken under the lock but released outside it, because the release may
    // destroy the element and with it that share.
    IRawElementProviderSimple* root = nullptr;
    {
        std::lock_guard lock(mutex_);
        root = std::exchange(root_, nullptr);
    }
    if (root != nullptr) {
        root->Release();
    }
}

// Stands in front of the window's own procedure and passes on what it doesn't answer itself.
// WM_MOVE is looked at and still passed on.
LRESULT CALLBACK Bridge::window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* bridge = static_cast<Bridge*>(GetPropW(hwnd, kBridgeProperty));
    if (bridge == nullptr) {
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    // The object id is a 32-bit number, so lparam is cut to LONG before the comparison:
    // 0x00000000ffffffe7 also has to read as -25. Other object ids go on to the old procedure, as
    // does this one when there is no answer.
    if (message == WM_GETOBJECT && static_cast<LONG>(lparam) == kRootObjectId) {
        if (const auto answer = bridge->get_object(wparam, lparam)) {
            return *answer;
        }
    } else if (message == action_message()) {
        bridge->perform_actions();
        return 0;
    } else if (message == WM_MOVE && bridge->listening_) {
        // The screen bounds follow the window between frames.
        bridge->publish(bridge->capture(), false);
    }
    return CallWindowProcW(bridge->previous_, hwnd, message, wparam, lparam);
}

// Starts the whole service on the first request, so a window that no client looks at never pays
// for snapshots. No value means that the message should take its usual way.
std::optional<LRESULT> Bridge::get_object(WPARAM wparam, LPARAM lparam) {
    if (!listening_) {
        const Functions* chosen = g_functions.load();
        functions_ = chosen != nullptr ? chosen : &system_functions();
        // Nothing can be answered without this function. listening_ stays false, so the next
        // request tries again.
        if (functions_->return_raw_element_provider == nullptr) {
            return std::nullopt;
        }
        // Frames and moves are published from here on. The first snapshot goes in before the root
        // element exists, so the root has something to answer from as soon as a client can reach
        // it.
        listening_ = true;
        publish(capture(), false);
        std::lock_guard lock(mutex_);
        root_ = as_simple(new Element(shared_from_this(), 0));
    }
    // Null after detach, even though listening_ is still true then.
    IRawElementProviderSimple* answer = root();
    if (answer == nullptr) {
        return std::nullopt;
    }
    const LRESULT result = functions_->return_raw_element_provider(hwnd_, wparam, lparam, answer);
    // Drops only the reference root() added; root_ keeps its own for later requests.
    answer->Release();
    return result;
}

// Reads the live tree and the window, so it belongs on the window's thread; the result can be read
// from others.
std::shared_ptr<const Snapshot> Bridge::capture() const {
    POINT origin{0, 0};
    ClientToScreen(hwnd_, &origin);
    std::wstring title(static_cast<std::size_t>(std::max(GetWindowTextLengthW(hwnd_), 0)), L'\0');
    if (!title.empty()) {
        // The count includes the ending null, hence the + 1: a title of 5 characters passes 6, and
        // the null lands on the string's own terminator. The length asked for before may be larger
        // than what is copied, so the string is cut to the real count.
        const int copied = GetWindowTextW(hwnd_, title.data(), static_cast<int>(title.size()) + 1);
        title.resize(static_cast<std::size_t>(std::max(copied, 0)));
    }
    return make_snapshot(events_.accessibility_tree(), origin, window_.scale_factor(), std::move(title));
}

std::shared_ptr<const Snapshot> Bridge::snapshot() const {
    std::lock_guard lock(mutex_);
    return snapshot_;
}

// Swaps the snapshot under the lock and raises events after it is released, because raising makes
// elements, calls root() and so takes the lock again. Needs functions_ to be set, so it may run
// only once get_object has chosen them.
void Bridge::publish(std::shared_ptr<const Snapshot> next, bool raise) {
    std::shared_ptr<const Snapshot> before;
    {
        std::lock_guard lock(mutex_);
        if (detached_) {
            return;
        }
        before = std::exchange(snapshot_, next);
    }
    // The first snapshot has nothing to be compared with, and without a listening client the
    // comparison is skipped.
    if (raise && before && functions_->clients_are_listening != nullptr &&
        functions_->clients_are_listening()) {
        raise_changes(*before, *next);
    }
}

// Called after each drawn frame; costs a single test until a client has asked for the window.
void Bridge::frame_drawn() {
    if (!listening_) {
        return;
    }
    publish(capture(), true);
}

// Compares two snapshots by key and raises an event for each difference a client should hear of.
// Both are kept alive by publish for the whole call.
void Bridge::raise_changes(const Snapshot& before, const Snapshot& after) {
    const Functions& f = *functions_;
    // Gets an element for the key, lends it to `raise` and releases it, so a callback that wants
    // to keep it must add its own reference.
    auto with_element = [&](std::uint64_t key, auto&& raise) {
        IRawElementProviderSimple* element = key == 0 ? root() : this->element(key);
        if (element != nullptr) {
            raise(element);
            element->Release();
        }
    };
    // Owns the two values it is given and clears them even when the event function is missing;
    // otherwise the strings of a name change would leak.
    auto property_changed = [&](std::uint64_t key, PROPERTYID property, VARIANT old_value,
                                VARIANT new_value) {
        if (f.raise_property_changed_event != nullptr) {
            with_element(key, [&](IRawElementProviderSimple* e) {
                f.raise_property_changed_event(e, property, old_value, new_value);
            });
        }
        VariantClear(&old_value);
        VariantClear(&new_value);
    };

    // A screen that changed: the root's children are new.
    bool same_nodes = before.nodes.size() == after.nodes.size();
    // Keys are unique within a snapshot, so equal counts with every new key known means the same
    // set. From {A, B} to {A, C} the counts match, but C is unknown and the event is raised.
    for (std::size_t i = 0; same_nodes && i < after.nodes.size(); ++i) {
        same_nodes = before.by_key.contains(after.nodes[i].key);
    }
    if (!same_nodes && f.raise_structure_changed_event != nullptr) {
        with_element(0, [&](IRawElementProviderSimple* e) {
            f.raise_structure_changed_event(e, static_cast<int>(StructureChange::ChildrenInvalidated),
                                            nullptr, 0);
        });
    }

    const Instant now = clock_.now();
    std::optional<std::uint64_t> focused_before;
    std::optional<std::uint64_t> focused_after;
    for (const SnapshotNode& node : before.nodes) {
        if (node.focused) {
            focused_before = node.key;
        }
    }
    for (const SnapshotNode& node : after.nodes) {
        if (node.focused) {
            focused_after = node.key;
        }
        const AccessibilityProperties& p = node.properties;
        const SnapshotNode* old = before.find(node.key);
        // An alert is live even when its setting is off, as in the LiveSetting property.
        const bool live = p.live != LiveSetting::Off || p.role == AccessibilityRole::Alert;
        // A live node speaks when its text is new, which includes a node that has just appeared
        // with a name. An empty name has nothing to announce.
        if (live && p.name && !p.name->empty() && (old == nullptr || old->properties.name != p.name)) {
            if (f.raise_automation_event != nullptr) {
                with_element(node.key, [&](IRawElementProviderSimple* e) {
                    f.raise_automation_event(e, kLiveRegionChangedEvent);
                });
            }
            // Urgent texts are also sent as a notification, which carries the words itself, so a
            // reader needn't ask for the name. ImportantMostRecent lets a newer message replace
            // one still waiting.
            if ((p.live == LiveSetting::Assertive ||
                 (p.role == AccessibilityRole::Alert && p.live == LiveSetting::Off)) &&
                f.raise_notification_event != nullptr) {
                const std::wstring text = sdl_os::widen(*p.name);
                BSTR display = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
                BSTR activity = SysAllocString(L"kavrel-announcement");
                with_element(node.key, [&](IRawElementProviderSimple* e) {
                    f.raise_notification_event(e, static_cast<int>(NotificationKind::Other),
                                               static_cast<int>(NotificationProcessing::ImportantMostRecent),
                                               display, activity);
                });
                SysFreeString(display);
                SysFreeString(activity);
            }
        }
        if (p.role == AccessibilityRole::ProgressIndicator) {
            const double value = p.value.value_or(0.0);
            // Remembers what clients were last told, which may be older than the previous
            // snapshot. A bar seen for the first time starts from its old value, or from its
            // present one if the node is new, and then raises nothing.
            const auto raised = raised_values_.find(node.key);
            if (raised == raised_values_.end()) {
                raised_values_[node.key] = {old ? old->properties.value.value_or(0.0) : value, std::nullopt};
            }
            auto& [last_value, last_at] = raised_values_[node.key];
            // The first change goes out at once, later ones at least 250 ms apart. For a bar going
            // from 0 to 0.1 at 0 ms, 0.2 at 100 ms and 0.3 at 260 ms, the events are 0 to 0.1 and
            // then 0.1 to 0.3; the step to 0.2 is skipped, and last_value makes the old value
            // match what was told before.
            if (value != last_value && (!last_at || now - *last_at >= kValueInterval)) {
                property_changed(node.key, UIA_RangeValueValuePropertyId, variant_double(last_value),
                                 variant_double(value));
                last_value = value;
                last_at = now;
            }
        }
        // What follows compares with the older node, and a new control has none; its state is read
        // when a client first visits it.
        if (old == nullptr) {
            continue;
        }
        const AccessibilityProperties& q = old->properties;
        if (toggles(p) && q.toggled != p.toggled) {
            property_changed(node.key, UIA_ToggleToggleStatePropertyId, variant_int(toggle_state(q)),
                             variant_int(toggle_state(p)));
        }
        if (p.role == AccessibilityRole::RadioButton && is_selected(q) != is_selected(p)) {
            property_changed(node.key, UIA_SelectionItemIsSelectedPropertyId, variant_bool(is_selected(q)),
                             variant_bool(is_selected(p)));
        }
        // Live nodes are left out because their new name was already announced above, and a second
        // event could have it read twice.
        if (q.name != p.name && !live) {
            property_changed(node.key, UIA_NamePropertyId, variant_string(sdl_os::widen(q.name.value_or(""))),
                             variant_string(sdl_os::widen(p.name.value_or(""))));
        }
        if (q.disabled != p.disabled) {
            property_changed(node.key, UIA_IsEnabledPropertyId, variant_bool(!q.disabled),
                             variant_bool(!p.disabled));
        }
        // Both must have a value: gaining or losing the ability to expand isn't a change of state.
        if (q.expanded && p.expanded && q.expanded != p.expanded) {
            property_changed(
                node.key, UIA_ExpandCollapseExpandCollapseStatePropertyId,
                variant_int(*q.expanded ? ExpandCollapseState_Expanded : ExpandCollapseState_Collapsed),
                variant_int(*p.expanded ? ExpandCollapseState_Expanded : ExpandCollapseState_Collapsed));
        }
    }
    // Forgets bars that have left, so the map doesn't grow and a bar that returns starts afresh.
    std::erase_if(raised_values_, [&](const auto& entry) { return !after.by_key.contains(entry.first); });
    // Raised only when focus arrives at another node; losing it altogether raises nothing here.
    if (focused_after && focused_after != focused_before && f.raise_automation_event != nullptr) {
        with_element(*focused_after,
                     [&](IRawElementProviderSimple* e) { f.raise_automation_event(e, kFocusChangedEvent); });
    }
}

// Called from element methods, possibly on a client call's thread, so it only records the action
// and wakes the window's thread. After detach the action is dropped.
void Bridge::post(Action action) {
    {
        std::lock_guard lock(mutex_);
        if (detached_) {
            return;
        }
        actions_.push_back(action);
    }
    PostMessageW(hwnd_, action_message(), 0, 0);
}

// Takes the whole queue at once, so one message may serve several actions and the messages after
// it find the queue empty. The actions run after the lock is released, which leaves their handlers
// free to reach code that takes it.
void Bridge::perform_actions() {
    std::vector<Action> actions;
    std::shared_ptr<const Snapshot> current;
    {
        std::lock_guard lock(mutex_);
        actions.swap(actions_);
        current = snapshot_;
    }
    for (const Action& action : actions) {
        // The node is looked up again because the tree may have changed since the request; an
        // action whose control has left is dropped.
        const SnapshotNode* node = current ? current->find(action.key) : nullptr;
        if (node == nullptr) {
            continue;
        }
        if (action.kind == Action::Kind::Focus) {
            if (node->tab_stop) {
                events_.focus_tab_stop(*node->tab_stop);
            }
            continue;
        }
        // Uses the bounds in the window's own units, not the screen rectangle, as these events go
        // straight to the UI. The click takes the same path as a real one: move, press, release,
        // all at the centre of the control's latest place.
        const Point centre = node->bounds.center();
        events_.on_input(MouseMoveEvent{centre, std::nullopt, {}});
        events_.on_input(MouseDownEvent{MouseButton::Left, centre, {}, 1});
        events_.on_input(MouseUpEvent{MouseButton::Left, centre, {}, 1});
    }
}

// Adds a reference for the caller while the lock is held, so that detach can't release the element
// between the test and the AddRef.
IRawElementProviderSimple* Bridge::root() {
    std::lock_guard lock(mutex_);
    if (detached_ || root_ == nullptr) {
        return nullptr;
    }
    root_->AddRef();
    return root_;
}

// Makes a new element on each call and passes its first reference to the caller. The key isn't
// checked here; an unknown one shows when the element is used.
IRawElementProviderSimple* Bridge::element(std::uint64_t key) {
    return as_simple(new Element(shared_from_this(), key));
}

}  // namespace ui::uia

namespace ui::sdl_os {

namespace {

// Ties the hook to the life of the object the caller owns. The detach can't wait for ~Bridge,
// which wouldn't run while the root element still holds its share.
class UiaAccessibilityBridge final : public AccessibilityBridge {
  public:
    explicit UiaAccessibilityBridge(std::shared_ptr<uia::Bridge> bridge) : bridge_(std::move(bridge)) {}
    ~UiaAccessibilityBridge() override { bridge_->detach(); }
    void frame_drawn() override { bridge_->frame_drawn(); }

  private:
    std::shared_ptr<uia::Bridge> bridge_;
};

}  // namespace

// Returns null when there is no window or it has no Windows handle, in which case nothing is
// hooked.
std::unique_ptr<AccessibilityBridge> accessibility_bridge(SDL_Window* window,
                                                          const PlatformWindow& platform_window,
                                                          PlatformWindowEvents& events, Clock& clock) {
    SDL_SysWMinfo info;
    // SDL reads the version to know the struct's layout and refuses the query if it isn't filled
    // in first.
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_WINDOWS) {
        return nullptr;
    }
    return std::make_unique<UiaAccessibilityBridge>(
        uia::Bridge::attach(info.info.win.window, platform_window, events, clock));
}

}  // namespace ui::sdl_os
