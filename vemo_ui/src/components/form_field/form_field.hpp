#pragma once

// A control bound to a form tells the form when it gains and loses keyboard focus and, when it can
// report a text, whether that text changed in between. The form hands each control a
// FormFieldContext; the control calls focus_events on every render it has one. No form component
// exists in this program yet, so nothing here runs in it; the form's side is the FormBinding
// interface.
//
// Events reach the form after the update in which the focus changed (emit_field_event defers
// them), each with the context of the control's last render.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ui/elements/element_id.hpp"
#include "ui/input/focus.hpp"
#include "ui/runtime/subscription.hpp"

namespace ui {
class App;
class Window;
}  // namespace ui

namespace vemo_ui::components::form_field {

enum class FieldEventKind : std::uint8_t { Change = 1, Blur = 2, Focus = 3 };

// Names the field to its form.
struct FieldIdentity {
    std::uint64_t id = 0;
    std::uint32_t generation = 0;
    bool operator==(const FieldIdentity&) const = default;
};

// The field's key inside the form, copied into every event.
struct FieldKey {
    std::string name;
    bool operator==(const FieldKey&) const = default;
};

// The form's side. Called on the UI thread: register_focus during the control's render,
// field_event after the update in which focus moved.
class FormBinding {
  public:
    virtual ~FormBinding() = default;
    virtual void register_focus(const FieldKey& key, const ui::FocusHandle& focus) = 0;
    // `detail` is always 0 from the controls here.
    virtual void field_event(const FieldKey& key, FieldEventKind kind, std::uint8_t event_flag,
                             std::uint32_t detail, FieldIdentity identity, ui::App& app) = 0;
};

// What a form hands each of its controls, copied by value; the shared parts are counted handles.
// Only the identity, the form, the key and three of the flag bytes mean something here; the rest
// belongs to the form and is passed through unchanged.
struct FormFieldContext {
    FieldIdentity identity;
    std::optional<std::string> label;
    std::optional<std::string> description;
    std::optional<std::string> message;
    // The form; without it the control reports nothing, and what follows is not used.
    std::shared_ptr<FormBinding> form;
    std::shared_ptr<const void> form_state;
    std::shared_ptr<const void> field_state;
    FieldKey key;
    std::optional<std::pair<std::shared_ptr<const void>, std::shared_ptr<const void>>> linked;
    // [0] invalid, [1] required, [3] the event flag copied into every event; the rest are the form's.
    std::array<std::uint8_t, 6> flags{};

    bool invalid() const { return flags[0] != 0; }
    bool required() const { return flags[1] != 0; }
    std::uint8_t event_flag() const { return flags[3]; }
};

// A copy of the record with every shared handle counted up.
FormFieldContext clone_form_field_context(const FormFieldContext& context);

// The control's current text, or nothing (a control without text passes no reader).
using ValueReader = std::shared_ptr<const std::function<std::optional<std::string>(ui::App&)>>;

// The per-control state, an entity kept under the child "form-focus-events" of the control's id:
// the last render's context and value reader, and the two focus-change subscriptions of the
// window. The text read at focus time is shared with the subscriptions and consumed at the next
// loss of focus.
struct FocusEvents {
    FormFieldContext context;
    ValueReader reader;
    std::shared_ptr<std::optional<std::string>> value_at_focus =
        std::make_shared<std::optional<std::string>>();
    ui::Subscription gained;
    ui::Subscription lost;
};

// During render, for a control with a context: registers the focus handle with the form, makes the
// FocusEvents state on first use and stores this render's context and reader in it. Without a form
// it does nothing.
void focus_events(const ui::ElementId& id, const ui::FocusHandle& focus, const FormFieldContext& context,
                  ValueReader reader, ui::Window& window, ui::App& app);

// Queues one field_event call for after the current update, holding its own copies of what it
// needs; dropped when the window is gone by then. Without a form it does nothing.
void emit_field_event(const FormFieldContext& context, FieldEventKind kind, ui::Window& window);

}  // namespace vemo_ui::components::form_field
