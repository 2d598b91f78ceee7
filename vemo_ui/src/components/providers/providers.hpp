#pragma once

// The provider stack: context handed down the element tree. A provider element pushes its context
// around each phase of its child (layout, prepaint, paint) and takes it off afterwards, so during
// those phases the stack holds the contexts of the providers enclosing the element at work,
// outermost first, and between frames it is empty. Components read the innermost locale, whether
// the safe area is already applied, their default options and their slot styles from it.
//
// A provider may also swap its own Theme in as the Theme global for its subtree. Content drawn
// outside the subtree that declares it (a deferred layer) captures the stack where it is declared
// and re-enters it where it is drawn.
//
// Every push and theme swap is undone by a guard, so a phase that throws leaves the stack and the
// Theme global as they were before it. Everything here runs on the UI thread.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "ui/core/geometry.hpp"
#include "ui/elements/element.hpp"
#include "ui/style/style.hpp"
#include "vemo_ui/src/locale/locale.hpp"
#include "vemo_ui/src/theme/design/theme.hpp"

namespace ui {
class App;
class Window;
}  // namespace ui

namespace vemo_ui::components::providers {

using theme::Theme;

enum class TextDirection : std::uint8_t { Ltr = 0, Rtl = 1 };

struct ProviderLocale {
    std::string tag;
    TextDirection direction = TextDirection::Ltr;
    bool operator==(const ProviderLocale&) const = default;
};

// Only the root provider fills these; no component reads them.
struct DelaySettings {
    std::chrono::milliseconds delay{700};
    std::chrono::milliseconds skip_delay{300};
    // Three switches the root provider passes through, all off by default.
    std::array<bool, 3> options{};
    bool operator==(const DelaySettings&) const = default;
};

// A component's default options, as its provider gave them. The record's own type is kept so that
// a reader never takes a record for a type it is not.
struct ComponentDefaults {
    std::type_index record_type = typeid(void);
    std::shared_ptr<const void> record;
};

using SlotKey = std::pair<std::type_index, std::string>;

// Built once by its provider and never changed afterwards.
struct ProviderContext {
    std::optional<DelaySettings> delays;
    std::optional<ProviderLocale> locale;
    std::map<std::type_index, ComponentDefaults> component_defaults;
    std::map<SlotKey, ui::StyleRefinement> slot_styles;
    // This provider already pads its content by the window's safe-area insets.
    bool safe_area_applied = false;

    // Whether pushing it would tell anyone anything.
    bool carries_something() const;

    template <class Component, class Record>
    void set_component_defaults(Record record) {
        component_defaults[typeid(Component)] = {typeid(Record),
                                                 std::make_shared<const Record>(std::move(record))};
    }
    template <class Component>
    void set_slot_style(std::string slot, ui::StyleRefinement style) {
        slot_styles.insert_or_assign(SlotKey{typeid(Component), std::move(slot)}, std::move(style));
    }
};

using ContextHandle = std::shared_ptr<const ProviderContext>;
using ThemeHandle = std::shared_ptr<const Theme>;

// The application-wide stack. `theme_scope` is the scope whose Theme is the Theme global right now.
struct ProviderStack {
    std::vector<ContextHandle> entries;
    ThemeHandle theme_scope;
};

// The stack, created empty on first use. It lives behind one handle in an App global, so pushing
// and popping change no global.
ProviderStack& provider_stack(ui::App& app);
// The stack without creating it; none reads as empty.
const ProviderStack* find_provider_stack(const ui::App& app);

// What entering a theme scope replaced.
struct SavedThemeScope {
    ThemeHandle previous_scope;
    ThemeHandle previous_theme;  // none when there was no Theme global
};

// Installs the scope's Theme as the Theme global and records the scope; returns what it replaced.
SavedThemeScope enter_theme_scope(ThemeHandle scope, ui::App& app);
// Puts back what `enter_theme_scope` replaced; with no previous Theme the global is removed.
void leave_theme_scope(SavedThemeScope saved, ui::App& app);

// Undoes a push on destruction (or at `pop_provider_scope`): the stack returns to the length it had
// before, then a theme scope entered with the push is left. Move-only.
class ScopeGuard {
  public:
    ScopeGuard() = default;
    ScopeGuard(ui::App& app, std::size_t length_before, bool pushed, std::optional<SavedThemeScope> saved);
    ScopeGuard(ScopeGuard&& other) noexcept;
    ScopeGuard& operator=(ScopeGuard&& other) noexcept;
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;
    ~ScopeGuard() { release(); }

    bool pushed() const { return pushed_; }
    std::size_t length_before() const { return length_before_; }
    bool entered_theme_scope() const { return saved_.has_value(); }
    // Undoes the push now; later calls do nothing.
    void release() noexcept;
    // Makes the guard leave this theme scope too.
    void keep_theme_scope(SavedThemeScope saved) { saved_ = std::move(saved); }

  private:
    ui::App* app_ = nullptr;
    std::size_t length_before_ = 0;
    bool pushed_ = false;
    std::optional<SavedThemeScope> saved_;
};

// Appends the context when it carries something, then enters the theme scope when one is given.
[[nodiscard]] ScopeGuard push_provider_entry(const ContextHandle& context, const ThemeHandle& theme_scope,
                                             ui::App& app);

// A snapshot of the stack, taken where deferred content is declared and re-entered where it is
// drawn. Shared by the capture and re-entry elements of one deferred child.
struct CapturedScope {
    std::vector<ContextHandle> entries;
    ThemeHandle theme_scope;
};

// Refills `captured` from the stack as it stands.
void capture_provider_scope(CapturedScope& captured, ui::App& app);
// Pushes the captured contexts and enters the captured theme scope.
[[nodiscard]] ScopeGuard push_provider_scope(const CapturedScope& captured, ui::App& app);
void pop_provider_scope(ScopeGuard guard);

// The provider element: `context` (and the theme scope, if any) is on the stack during each phase
// of `child`. It adds no layout node of its own.
struct ProviderScope {
    ContextHandle context;
    ui::AnyElement child;
    ThemeHandle theme_scope;

    ui::AnyElement render(ui::Window& window, ui::App& app) &&;
};

// Around deferred content: the capture element refills `captured` at request layout (where the
// content is declared); the re-entry element, inside the deferred child, pushes it around each of
// the content's phases. Neither adds a layout node.
ui::AnyElement capturing_provider_scope(std::shared_ptr<CapturedScope> captured, ui::AnyElement child);
ui::AnyElement reentering_provider_scope(std::shared_ptr<CapturedScope> captured, ui::AnyElement content);
// capture(deferred(re-entry(content))) with the deferred layer's paint priority.
ui::AnyElement deferred_in_provider_scope(ui::AnyElement content, unsigned priority = 0);

// --- Readers ----------------------------------------------------------------------------------------

// The innermost locale on the stack, else "en" with its direction.
ProviderLocale current_locale(const ui::App& app);
// The message for `key` in the current locale with its placeholders filled; the key when missing.
std::string translate(const ui::App& app, std::string_view key,
                      std::span<const locale::MessageArgument> arguments = {});
// Whether an enclosing provider carries a locale (an App inside an App).
bool inside_locale_provider(const ui::App& app);

// The window's safe-area insets, or zeros when a provider on the stack already applies them.
ui::Edges safe_area_insets(const ui::Window& window, const ui::App& app);
// Keeps the last bottom inset under "safe-area-bottom" of the current element; when it grows, the
// focused element is scrolled into view on the next frame with 16 pixels around it.
void track_safe_area_bottom(float bottom, ui::Window& window, ui::App& app);

// Calls `f(const Record&)` for each record of `Component`'s defaults on the stack, innermost first.
template <class Component, class Record, class F>
void for_each_component_defaults(const ui::App& app, F&& f) {
    const ProviderStack* stack = find_provider_stack(app);
    if (stack == nullptr) {
        return;
    }
    for (auto it = stack->entries.rbegin(); it != stack->entries.rend(); ++it) {
        const auto found = (*it)->component_defaults.find(typeid(Component));
        if (found != (*it)->component_defaults.end() && found->second.record_type == typeid(Record)) {
            f(*static_cast<const Record*>(found->second.record.get()));
        }
    }
}

// A field left unset by inner contexts takes the value of the next context that sets it.
template <class T>
void take_if_unset(std::optional<T>& field, const std::optional<T>& from_context) {
    if (!field.has_value() && from_context.has_value()) {
        field = from_context;
    }
}

// The style refinement of `Component`'s `slot` from the innermost context that has one.
const ui::StyleRefinement* find_slot_style(const ui::App& app, std::type_index component,
                                           std::string_view slot);

template <class Component>
const ui::StyleRefinement* find_slot_style(const ui::App& app, std::string_view slot) {
    return find_slot_style(app, typeid(Component), slot);
}

}  // namespace vemo_ui::components::providers
