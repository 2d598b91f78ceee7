/*
 * Declares what a UI Automation provider needs to compile and link without the missing header
 * parts and import library: constants, enums, pattern interfaces with their ids, and a table of
 * function pointers. The constants go over the COM boundary as plain integers, so their values are
 * a fixed contract and not free to renumber. An element class implements the interfaces and
 * compares requested ids with the kIid constants in its QueryInterface. The events and the answer
 * to WM_GETOBJECT go out through the Functions table, whose entries are filled in at run time and
 * have to be tested before a call.
 */
#pragma once

// Windows: the parts of UI Automation's provider API the toolchain's headers lack, declared from
// their documented signatures. uiautomationcoreapi.h does not compile as C++ and the pattern
// provider interfaces are missing; the functions are looked up in uiautomationcore.dll at run time
// (the toolchain has no import library for it, and it must come from the system folder).

#include <windows.h>

#include <ole2.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>

namespace ui::uia {

// Answer for an element whose node is no longer in the tree, which tells a client to drop it.
inline constexpr HRESULT kElementNotAvailable = static_cast<HRESULT>(0x80040201);
// Answer to an action on a disabled control.
inline constexpr HRESULT kElementNotEnabled = static_cast<HRESULT>(0x80040200);
// Answer to a request the control can't carry out in its state, such as setting a read-only value.
inline constexpr HRESULT kInvalidOperation = static_cast<HRESULT>(0x80131509);
// The object id that comes in the lparam of WM_GETOBJECT when UI Automation asks for the window's
// root provider.
inline constexpr long kRootObjectId = -25;
// First number of a runtime id that is unique only within its window; UI Automation puts the
// window's own id in its place.
inline constexpr int kAppendRuntimeId = 3;

// Control types.
inline constexpr int kButton = 50000;
inline constexpr int kCheckBox = 50002;
inline constexpr int kEdit = 50004;
inline constexpr int kHyperlink = 50005;
inline constexpr int kImage = 50006;
inline constexpr int kListItem = 50007;
inline constexpr int kList = 50008;
inline constexpr int kProgressBar = 50012;
inline constexpr int kRadioButton = 50013;
inline constexpr int kStatusBar = 50017;
inline constexpr int kText = 50020;
inline constexpr int kCustom = 50025;
inline constexpr int kGroup = 50026;
inline constexpr int kWindow = 50032;
inline constexpr int kPane = 50033;
inline constexpr int kTitleBar = 50037;

// Events.
inline constexpr int kStructureChangedEvent = 20002;
inline constexpr int kFocusChangedEvent = 20005;
inline constexpr int kLiveRegionChangedEvent = 20024;

// Property values.
inline constexpr int kHeadingLevelNone = 80050;  // HeadingLevel1 is 80051, and so on to 9
inline constexpr int kLiveOff = 0;
inline constexpr int kLivePolite = 1;
inline constexpr int kLiveAssertive = 2;
// The three enums below are passed to functions that take int, so each value needs a static_cast
// and the order of the names fixes the numbers: ChildrenInvalidated is 2.
enum class StructureChange : int { ChildAdded, ChildRemoved, ChildrenInvalidated };
enum class NotificationKind : int { ItemAdded, ItemRemoved, ActionCompleted, ActionAborted, Other };
enum class NotificationProcessing : int {
    ImportantAll,
    ImportantMostRecent,
    All,
    MostRecent,
    CurrentThenMostRecent
};
// Unscoped, so a state converts to int by itself when it is put in a VARIANT; Indeterminate
// arrives as 2.
enum ToggleState : int { ToggleState_Off, ToggleState_On, ToggleState_Indeterminate };
enum ExpandCollapseState : int {
    ExpandCollapseState_Collapsed,
    ExpandCollapseState_Expanded,
    ExpandCollapseState_PartiallyExpanded,
    ExpandCollapseState_LeafNode
};

// The pattern providers, in their documented method order. COM objects are never deleted through
// an interface, which has no destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
MIDL_INTERFACE("54fcb24b-e18e-47a2-b4d3-eccbe77599a2")
IInvokeProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};

MIDL_INTERFACE("56d00bd0-c4f4-433c-a836-1a52a57e0892")
IToggleProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Toggle() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ToggleState(ToggleState * state) = 0;
};

// GetSelection gives the caller a new array, which the caller then destroys.
MIDL_INTERFACE("fb8b03af-3bdf-48d4-bd36-1a65793be168")
ISelectionProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY * *selection) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanSelectMultiple(BOOL * multiple) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSelectionRequired(BOOL * required) = 0;
};

MIDL_INTERFACE("2acad808-b2d4-452d-a407-91ff1ad167b2")
ISelectionItemProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Select() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddToSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFromSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSelected(BOOL * selected) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SelectionContainer(IRawElementProviderSimple * *container) = 0;
};

// A range that can't be changed still has to answer every method here: SetValue refuses, and
// get_IsReadOnly says why.
MIDL_INTERFACE("36dc7aef-33e6-4691-afe1-2be7274b3d33")
IRangeValueProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetValue(double value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Value(double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL * read_only) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Maximum(double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Minimum(double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LargeChange(double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SmallChange(double* value) = 0;
};

MIDL_INTERFACE("d847d3a5-cab0-4a98-8c32-ecb45c59ad24")
IExpandCollapseProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Expand() = 0;
    virtual HRESULT STDMETHODCALLTYPE Collapse() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ExpandCollapseState(ExpandCollapseState * state) = 0;
};

#pragma GCC diagnostic pop

// Their interface ids (the same as above).
inline constexpr GUID kIidInvokeProvider = {
    0x54fcb24b, 0xe18e, 0x47a2, {0xb4, 0xd3, 0xec, 0xcb, 0xe7, 0x75, 0x99, 0xa2}};
// Each id is written twice, as text in its interface and as numbers here, so the two have to be
// changed together.
inline constexpr GUID kIidToggleProvider = {
    0x56d00bd0, 0xc4f4, 0x433c, {0xa8, 0x36, 0x1a, 0x52, 0xa5, 0x7e, 0x08, 0x92}};
inline constexpr GUID kIidSelectionProvider = {
    0xfb8b03af, 0x3bdf, 0x48d4, {0xbd, 0x36, 0x1a, 0x65, 0x79, 0x3b, 0xe1, 0x68}};
inline constexpr GUID kIidSelectionItemProvider = {
    0x2acad808, 0xb2d4, 0x452d, {0xa4, 0x07, 0x91, 0xff, 0x1a, 0xd1, 0x67, 0xb2}};
inline constexpr GUID kIidRangeValueProvider = {
    0x36dc7aef, 0x33e6, 0x4691, {0xaf, 0xe1, 0x2b, 0xe7, 0x27, 0x4b, 0x3d, 0x33}};
inline constexpr GUID kIidExpandCollapseProvider = {
    0xd847d3a5, 0xcab0, 0x4a98, {0x8c, 0x32, 0xec, 0xb4, 0x5c, 0x59, 0xad, 0x24}};

// The functions, from uiautomationcore.dll.
struct Functions {
    // Entries start as null and stay so when the library or the function is absent, so null means
    // the feature can't be used on this system.
    LRESULT(WINAPI* return_raw_element_provider)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*) = nullptr;
    HRESULT(WINAPI* host_provider_from_hwnd)(HWND, IRawElementProviderSimple**) = nullptr;
    HRESULT(WINAPI* raise_automation_event)(IRawElementProviderSimple*, EVENTID) = nullptr;
    // The old and new values are passed by value, yet strings inside them still belong to the
    // caller, who clears them after the call.
    HRESULT(WINAPI* raise_property_changed_event)
    (IRawElementProviderSimple*, PROPERTYID, VARIANT, VARIANT) = nullptr;
    // Takes the kind of change, then a runtime id and its length; null and 0 go with
    // ChildrenInvalidated, which names no single child.
    HRESULT(WINAPI* raise_structure_changed_event)(IRawElementProviderSimple*, int, int*, int) = nullptr;
    // Lets the caller skip comparing trees when no client would receive the events.
    BOOL(WINAPI* clients_are_listening)() = nullptr;
    // Windows 10 1709 and later.
    HRESULT(WINAPI* raise_notification_event)(IRawElementProviderSimple*, int, int, BSTR, BSTR) = nullptr;
};

}  // namespace ui::uia
