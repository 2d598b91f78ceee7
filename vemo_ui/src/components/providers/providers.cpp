/*
 * Keeps the contexts of the enclosing providers on one stack and lets components read it from the
 * innermost outwards. A push returns a guard that remembers the earlier length and any replaced
 * theme; elements hold that guard while a phase of their child runs, so pushes and pops nest.
 * Deferred content takes a snapshot of the stack during request layout and pushes it again around
 * its own phases. The readers go through the lookup that creates nothing, so they work before any
 * provider has been drawn.
 */
#include "vemo_ui/src/components/providers/providers.hpp"

#include <algorithm>

#include "ui/elements/custom_element.hpp"
#include "ui/elements/deferred.hpp"
#include "ui/runtime/app.hpp"
#include "ui/window/window.hpp"

namespace vemo_ui::components::providers {

namespace {

// The one handle the stack lives behind: set once, never replaced, so changes to the stack are no
// changes of a global.
struct ProviderStackGlobal {
    std::shared_ptr<ProviderStack> stack;
};

constexpr float reveal_margin = 16;

// Only ever shortens: a stack already at or below `length` is left alone.
void truncate_entries(ProviderStack& stack, std::size_t length) {
    if (stack.entries.size() > length) {
        stack.entries.erase(stack.entries.begin() + static_cast<std::ptrdiff_t>(length), stack.entries.end());
    }
}

}  // namespace

// A theme scope is not counted, as it travels beside the context; a provider that only sets a
// theme therefore pushes no entry.
bool ProviderContext::carries_something() const {
    return !component_defaults.empty() || !slot_styles.empty() || locale.has_value() || delays.has_value() ||
           safe_area_applied;
}

ProviderStack& provider_stack(ui::App& app) {
    if (const ProviderStackGlobal* global = app.try_global<ProviderStackGlobal>()) {
        return *global->stack;
    }
    auto stack = std::make_shared<ProviderStack>();
    // Taken before the handle is moved into the global. The stack itself stays where it is on the
    // heap, so the reference remains good.
    ProviderStack& result = *stack;
    app.set_global(ProviderStackGlobal{std::move(stack)});
    return result;
}

const ProviderStack* find_provider_stack(const ui::App& app) {
    const ProviderStackGlobal* global = app.try_global<ProviderStackGlobal>();
    return global != nullptr ? global->stack.get() : nullptr;
}

// --- Theme scopes -------------------------------------------------------------------------------------

SavedThemeScope enter_theme_scope(ThemeHandle scope, ui::App& app) {
    ProviderStack& stack = provider_stack(app);
    SavedThemeScope saved;
    // The Theme is immutable behind its handle, so the scope's own handle serves as the copy.
    saved.previous_theme = theme::set_theme(app, scope);
    // `scope` is moved only now, after `set_theme` was given its copy; the other order would
    // install a null Theme.
    saved.previous_scope = std::exchange(stack.theme_scope, std::move(scope));
    return saved;
}

// Scopes must be left in the reverse order of entering, since each saved pair describes the state
// just before its own entry.
void leave_theme_scope(SavedThemeScope saved, ui::App& app) {
    provider_stack(app).theme_scope = std::move(saved.previous_scope);
    (void)theme::set_theme(app, std::move(saved.previous_theme));
}

// --- Guards ---------------------------------------------------------------------------------------------

ScopeGuard::ScopeGuard(ui::App& app, std::size_t length_before, bool pushed,
                       std::optional<SavedThemeScope> saved)
    : app_(&app), length_before_(length_before), pushed_(pushed), saved_(std::move(saved)) {}

// The source loses its App pointer, so its destructor undoes nothing. `saved_` is exchanged
// because a moved-from optional would still count as holding a value.
ScopeGuard::ScopeGuard(ScopeGuard&& other) noexcept
    : app_(std::exchange(other.app_, nullptr)),
      length_before_(other.length_before_),
      pushed_(other.pushed_),
      saved_(std::exchange(other.saved_, std::nullopt)) {}

ScopeGuard& ScopeGuard::operator=(ScopeGuard&& other) noexcept {
    if (this != &other) {
        // Undoes the push this guard already holds before taking over the other one, which would
        // otherwise overwrite the only record of it.
        release();
        app_ = std::exchange(other.app_, nullptr);
        length_before_ = other.length_before_;
        pushed_ = other.pushed_;
        saved_ = std::exchange(other.saved_, std::nullopt);
    }
    return *this;
}

void ScopeGuard::release() noexcept {
    // Clearing the pointer first is what makes a second call, such as the destructor after an
    // explicit release, return at once.
    ui::App* app = std::exchange(app_, nullptr);
    if (app == nullptr) {
        return;
    }
    // Cuts back to a length rather than popping one entry, as a captured scope may have pushed
    // several. With 2 entries before and 3 pushed, 5 becomes 2. Anything pushed later goes as
    // well, so guards must be released innermost first.
    if (pushed_) {
        truncate_entries(provider_stack(*app), length_before_);
    }
    if (saved_) {
        leave_theme_scope(std::move(*saved_), *app);
        saved_.reset();
    }
}

ScopeGuard push_provider_entry(const ContextHandle& context, const ThemeHandle& theme_scope, ui::App& app) {
    ProviderStack& stack = provider_stack(app);
    const std::size_t length = stack.entries.size();
    // A null or empty context is not pushed, and the guard then leaves the entries alone and at
    // most restores the theme.
    const bool pushed = context != nullptr && context->carries_something();
    if (pushed) {
        stack.entries.push_back(context);
    }
    // The guard exists before the theme is swapped, so the push is undone even if the swap throws.
    ScopeGuard guard(app, length, pushed, std::nullopt);
    if (theme_scope != nullptr) {
        guard.keep_theme_scope(enter_theme_scope(theme_scope, app));
    }
    return guard;
}

// --- Captured scopes ------------------------------------------------------------------------------------

void capture_provider_scope(CapturedScope& captured, ui::App& app) {
    // Cleared first so that, with no stack yet, the snapshot ends up empty instead of keeping the
    // previous frame's contexts.
    captured.entries.clear();
    captured.theme_scope.reset();
    if (const ProviderStack* stack = find_provider_stack(app)) {
        // Copies handles, not contexts; these never change, so sharing them is enough.
        captured.entries = stack->entries;
        captured.theme_scope = stack->theme_scope;
    }
}

ScopeGuard push_provider_scope(const CapturedScope& captured, ui::App& app) {
    ProviderStack& stack = provider_stack(app);
    const std::size_t length = stack.entries.size();
    // Appended above whatever is on the stack at that moment, in their old order, so the innermost
    // captured context is again the first one the readers meet.
    stack.entries.insert(stack.entries.end(), captured.entries.begin(), captured.entries.end());
    ScopeGuard guard(app, length, !captured.entries.empty(), std::nullopt);
    if (captured.theme_scope != nullptr) {
        guard.keep_theme_scope(enter_theme_scope(captured.theme_scope, app));
    }
    return guard;
}

// Takes the guard by value: the caller has to move it in, and its own guard is left with nothing
// to undo.
void pop_provider_scope(ScopeGuard guard) {
    guard.release();
}

// --- Elements -------------------------------------------------------------------------------------------

ui::AnyElement ProviderScope::render(ui::Window&, ui::App&) && {
    return ui::custom(std::move(child), [context = std::move(context), theme_scope = std::move(theme_scope)](
                                            ui::ElementPhase, std::optional<ui::Bounds>, ui::Window&,
                                            ui::App& app, ui::FunctionRef<void()> run) {
        // Has to be a named local: it lives until `run` has returned or thrown, while a temporary
        // would pop the context before the child did any work.
        const ScopeGuard guard = push_provider_entry(context, theme_scope, app);
        run();
    });
}

ui::AnyElement capturing_provider_scope(std::shared_ptr<CapturedScope> captured, ui::AnyElement child) {
    return ui::custom(std::move(child), [captured = std::move(captured)](
                                            ui::ElementPhase phase, std::optional<ui::Bounds>, ui::Window&,
                                            ui::App& app, ui::FunctionRef<void()> run) {
        // Later phases reuse this snapshot. Refilling it on each frame's layout lets the deferred
        // content follow providers that have changed.
        if (phase == ui::ElementPhase::RequestLayout) {
            capture_provider_scope(*captured, app);
        }
        run();
    });
}

ui::AnyElement reentering_provider_scope(std::shared_ptr<CapturedScope> captured, ui::AnyElement content) {
    return ui::custom(std::move(content), [captured = std::move(captured)](
                                              ui::ElementPhase, std::optional<ui::Bounds>, ui::Window&,
                                              ui::App& app, ui::FunctionRef<void()> run) {
        const ScopeGuard guard = push_provider_scope(*captured, app);
        run();
    });
}

ui::AnyElement deferred_in_provider_scope(ui::AnyElement content, unsigned priority) {
    // Both elements share this one object, which is how the contexts found at the declaration
    // reach the place of drawing. Each call makes its own, so two deferred children do not mix
    // their scopes.
    auto captured = std::make_shared<CapturedScope>();
    return capturing_provider_scope(
        captured, ui::deferred(reentering_provider_scope(captured, std::move(content))).priority(priority));
}

// --- Readers ----------------------------------------------------------------------------------------------

ProviderLocale current_locale(const ui::App& app) {
    if (const ProviderStack* stack = find_provider_stack(app)) {
        // Walks from the back, where the innermost provider is. Contexts without a locale are
        // skipped, so one that only sets slot styles does not hide an outer locale.
        for (auto it = stack->entries.rbegin(); it != stack->entries.rend(); ++it) {
            if ((*it)->locale) {
                return *(*it)->locale;
            }
        }
    }
    constexpr std::string_view fallback = "en";
    return {std::string(fallback), locale::is_rtl_locale(fallback) ? TextDirection::Rtl : TextDirection::Ltr};
}

std::string translate(const ui::App& app, std::string_view key,
                      std::span<const locale::MessageArgument> arguments) {
    const ProviderLocale current = current_locale(app);
    return locale::format_message(locale::find_locale(current.tag), key, arguments);
}

bool inside_locale_provider(const ui::App& app) {
    const ProviderStack* stack = find_provider_stack(app);
    return stack != nullptr && std::ranges::any_of(stack->entries, [](const ContextHandle& context) {
               return context->locale.has_value();
           });
}

ui::Edges safe_area_insets(const ui::Window& window, const ui::App& app) {
    const ProviderStack* stack = find_provider_stack(app);
    // One such provider anywhere on the stack is enough, however far out, because its padding
    // already surrounds all that lies within.
    if (stack != nullptr && std::ranges::any_of(stack->entries, [](const ContextHandle& context) {
            return context->safe_area_applied;
        })) {
        return {};
    }
    return window.safe_area_insets();
}

void track_safe_area_bottom(float bottom, ui::Window& window, ui::App&) {
    // The exchange stores the new inset and yields the old one. Starting from 0, an inset of 24
    // gives 24 > 0 and counts as grown; 24 again does not; a drop to 0 does not but is stored, so
    // a later 24 counts once more.
    const bool grew = window.with_element_state<float>(
        window.global_id("safe-area-bottom"), [] { return 0.0F; },
        [&](float& stored) { return bottom > std::exchange(stored, bottom); });
    if (grew) {
        window.request_reveal_focused(reveal_margin);
        window.refresh();
    }
}

const ui::StyleRefinement* find_slot_style(const ui::App& app, std::type_index component,
                                           std::string_view slot) {
    const ProviderStack* stack = find_provider_stack(app);
    if (stack == nullptr) {
        return nullptr;
    }
    const SlotKey key{component, std::string(slot)};
    for (auto it = stack->entries.rbegin(); it != stack->entries.rend(); ++it) {
        const auto found = (*it)->slot_styles.find(key);
        if (found != (*it)->slot_styles.end()) {
            // Points into the context's own map, so it is good only as long as that context is
            // alive; a caller that needs the style for longer should copy it.
            return &found->second;
        }
    }
    return nullptr;
}

}  // namespace vemo_ui::components::providers
