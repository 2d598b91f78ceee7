// A UI Automation client in a process of its own, for the window tests: reads a window's tree
// through the C node API and prints one line per node, in document order:
//
//   DEPTH CONTROL_TYPE "NAME" ENABLED LEFT,TOP,WIDTH,HEIGHT
//
// with "unsupported" for the bounds where the system's core does not give them.
//
//   kavrel_uia_client HWND walk
//
// The functions are looked up in uiautomationcore.dll (the toolchain has no import library).

#include <windows.h>

#include <ole2.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>

#include <fcntl.h>
#include <io.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Prints a window's automation tree by depth-first recursion over nodes obtained from a DLL loaded
// at run time. main fills the global function table, turns the window handle into a root node and
// passes it to walk, which appends a node's line before visiting its children. The table has to be
// filled before any other function here runs, since they call through it unguarded except for the
// variant conversion. Each node handle returned by navigate belongs to its caller, which releases
// it. The whole text is gathered first and written once at the end, while diagnostics go to
// stderr.
DECLARE_HANDLE(HUIANODE);

struct UiaCondition {
    int condition_type;  // ConditionType_True is 0
};

// The DLL reads this and UiaCondition through pointers, so field order and types are a binary
// contract; reordering them would still compile but pass garbage.
struct UiaCacheRequest {
    UiaCondition* view_condition;
    int scope;  // TreeScope_Element is 1
    PROPERTYID* properties;
    int property_count;
    PATTERNID* patterns;
    int pattern_count;
    int element_mode;  // AutomationElementMode_Full is 1
};

using NodeFromHandleFn = HRESULT(WINAPI*)(HWND, HUIANODE*);
using NavigateFn = HRESULT(WINAPI*)(HUIANODE, int, UiaCondition*, UiaCacheRequest*, SAFEARRAY**, BSTR*);
using GetPropertyValueFn = HRESULT(WINAPI*)(HUIANODE, PROPERTYID, VARIANT*);
using NodeReleaseFn = BOOL(WINAPI*)(HUIANODE);
using NodeFromVariantFn = HRESULT(WINAPI*)(VARIANT*, HUIANODE*);

struct Api {
    NodeFromHandleFn node_from_handle = nullptr;
    NavigateFn navigate = nullptr;
    GetPropertyValueFn get_property_value = nullptr;
    NodeReleaseFn node_release = nullptr;
    NodeFromVariantFn node_from_variant = nullptr;
};

// Gives null when the module has no export of that name, so main tests the results before using
// them.
template <typename F>
F find(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

Api g_api;

// Converts to UTF-8 in two passes: the first call measures, the second fills. The length is passed
// explicitly, so no terminator is counted or written. A null BSTR has length 0 and takes the early
// return, which also matters because WideCharToMultiByte rejects a zero length.
std::string narrow(BSTR text) {
    const int length = static_cast<int>(SysStringLen(text));
    if (length == 0) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

// One variant is reused for all four properties, so it is cleared after each read to free what it
// holds. A property that fails or has an unexpected type keeps its default: control type 0, empty
// name, enabled 1, bounds "?".
std::string line_for(HUIANODE node, int depth) {
    VARIANT v;
    VariantInit(&v);
    int control_type = 0;
    if (SUCCEEDED(g_api.get_property_value(node, UIA_ControlTypePropertyId, &v)) && v.vt == VT_I4) {
        control_type = v.lVal;
    }
    VariantClear(&v);
    std::string name;
    if (SUCCEEDED(g_api.get_property_value(node, UIA_NamePropertyId, &v)) && v.vt == VT_BSTR) {
        name = narrow(v.bstrVal);
    }
    VariantClear(&v);
    int enabled = 1;
    if (SUCCEEDED(g_api.get_property_value(node, UIA_IsEnabledPropertyId, &v)) && v.vt == VT_BOOL) {
        enabled = v.boolVal != VARIANT_FALSE ? 1 : 0;
    }
    VariantClear(&v);
    // Wine 8.0's core does not implement the bounds of a node (E_NOTIMPL).
    const HRESULT got_bounds = g_api.get_property_value(node, UIA_BoundingRectanglePropertyId, &v);
    std::string bounds = got_bounds == E_NOTIMPL ? "unsupported" : "?";
    // Type and element count are checked before the four doubles are read. Rounding goes to the
    // nearest whole number: 10.4, 20, 300.6, 40 prints as "10,20,301,40".
    if (SUCCEEDED(got_bounds) && v.vt == (VT_ARRAY | VT_R8) && v.parray != nullptr &&
        v.parray->rgsabound[0].cElements == 4) {
        double r[4] = {};
        for (LONG i = 0; i < 4; ++i) {
            SafeArrayGetElement(v.parray, &i, &r[i]);
        }
        bounds = std::to_string(std::lround(r[0])) + "," + std::to_string(std::lround(r[1])) + "," +
                 std::to_string(std::lround(r[2])) + "," + std::to_string(std::lround(r[3]));
    }
    VariantClear(&v);
    return std::to_string(depth) + " " + std::to_string(control_type) + " \"" + name + "\" " +
           std::to_string(enabled) + " " + bounds + "\n";
}

// The node in `direction` from `node` (every node matches), or null.
HUIANODE navigate(HUIANODE node, NavigateDirection direction) {
    UiaCondition any{0};
    PROPERTYID cached[] = {UIA_RuntimeIdPropertyId};
    // Asks for the found element alone, with one cached property and no patterns. The counts must
    // match the arrays, which are locals and need to live only until the call returns.
    UiaCacheRequest request{&any, 1, cached, 1, nullptr, 0, 1};
    SAFEARRAY* data = nullptr;
    BSTR structure = nullptr;
    const HRESULT result = g_api.navigate(node, direction, &any, &request, &data, &structure);
    // Success without data is the normal end of a child or sibling list and stays silent; a
    // failure is reported. Both return null, so a failure cuts that branch short and the walk goes
    // on elsewhere.
    if (FAILED(result) || data == nullptr) {
        if (FAILED(result)) {
            std::fprintf(stderr, "UiaNavigate(%d): 0x%08lx\n", static_cast<int>(direction),
                         static_cast<unsigned long>(result));
        }
        SysFreeString(structure);
        return nullptr;
    }
    HUIANODE found = nullptr;
    LONG at[2] = {0, 0};
    VARIANT v;
    VariantInit(&v);
    // The node's column holds it as the API's own variant (Wine: its handle as an integer).
    const HRESULT got = SafeArrayGetElement(data, at, &v);
    if (FAILED(got) || g_api.node_from_variant == nullptr || FAILED(g_api.node_from_variant(&v, &found))) {
        std::fprintf(stderr, "the navigated node: 0x%08lx, type %d\n", static_cast<unsigned long>(got),
                     static_cast<int>(v.vt));
        found = nullptr;
    }
    // SafeArrayGetElement copied the variant out, so the copy and the array are freed separately.
    VariantClear(&v);
    SafeArrayDestroy(data);
    SysFreeString(structure);
    return found;
}

void walk(HUIANODE node, int depth, std::string& out) {
    out += line_for(node, depth);
    for (HUIANODE child = navigate(node, NavigateDirection_FirstChild); child != nullptr;) {
        walk(child, depth + 1, out);
        // The sibling is looked up from the child, so this has to come before the child's release.
        HUIANODE next = navigate(child, NavigateDirection_NextSibling);
        g_api.node_release(child);
        child = next;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[2]) != "walk") {
        std::fputs("usage: kavrel_uia_client HWND walk\n", stderr);
        return 2;
    }
    // In text mode the C runtime would write each "\n" as "\r\n".
    _setmode(_fileno(stdout), _O_BINARY);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const HMODULE module = LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
        std::fputs("no uiautomationcore.dll\n", stderr);
        return 1;
    }
    g_api = {find<NodeFromHandleFn>(module, "UiaNodeFromHandle"), find<NavigateFn>(module, "UiaNavigate"),
             find<GetPropertyValueFn>(module, "UiaGetPropertyValue"),
             find<NodeReleaseFn>(module, "UiaNodeRelease"),
             find<NodeFromVariantFn>(module, "UiaHUiaNodeFromVariant")};
    // The variant conversion is not required here: without it navigate reports each attempt and
    // returns null, so only the root's line is printed.
    if (g_api.node_from_handle == nullptr || g_api.navigate == nullptr ||
        g_api.get_property_value == nullptr || g_api.node_release == nullptr) {
        std::fputs("uiautomationcore.dll lacks the node API\n", stderr);
        return 1;
    }
    // The handle is read as decimal; a hexadecimal "0x1a" would stop at the "x" and give 0.
    const HWND hwnd =
        reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(argv[1], nullptr, 10)));
    HUIANODE root = nullptr;
    const HRESULT result = g_api.node_from_handle(hwnd, &root);
    if (FAILED(result) || root == nullptr) {
        std::fprintf(stderr, "UiaNodeFromHandle: 0x%08lx\n", static_cast<unsigned long>(result));
        return 1;
    }
    std::string out;
    walk(root, 0, out);
    // walk releases only the children it found, so the root is released here, before COM is shut
    // down.
    g_api.node_release(root);
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
    CoUninitialize();
    return 0;
}
