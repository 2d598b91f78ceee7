#include "vemo_ui/src/components/form_field/form_field.hpp"

#include "ui/runtime/app.hpp"

namespace vemo_ui::components::form_field {

FormFieldContext clone_form_field_context(const FormFieldContext& context) {
    return context;  // shared_ptr copies count their handles up
}

void emit_field_event(const FormFieldContext& context, FieldEventKind kind, ui::Window& window) {
    if (context.form == nullptr) {
        return;
    }
    window.defer([form = context.form, key = context.key, kind, flag = context.event_flag(),
                  identity = context.identity](ui::Window&, ui::App& app) {
        form->field_event(key, kind, flag, 0, identity, app);
    });
}

namespace {

// What a subscription needs of the state, copied out so that the form's reader and the form run
// with the entity free.
struct Snapshot {
    FormFieldContext context;
    ValueReader reader;
};

std::optional<Snapshot> snapshot(const ui::WeakEntity<FocusEvents>& state, ui::App& app) {
    const auto entity = state.upgrade();
    if (!entity) {
        return std::nullopt;
    }
    const FocusEvents& events = entity->read(app);
    return Snapshot{clone_form_field_context(events.context), events.reader};
}

std::optional<std::string> read_value(const ValueReader& reader, ui::App& app) {
    return reader != nullptr && *reader ? (*reader)(app) : std::nullopt;
}

// Focus entered the control's element (from outside it): remember the text, report Focus.
bool focus_within_gained(const ui::WeakEntity<FocusEvents>& state, ui::FocusId focus,
                         const std::shared_ptr<std::optional<std::string>>& value_at_focus,
                         const ui::FocusChange& change, ui::Window& window, ui::App& app) {
    if (!change.gained(focus)) {
        return true;
    }
    const auto taken = snapshot(state, app);
    if (!taken) {
        return false;
    }
    *value_at_focus = taken->reader != nullptr ? read_value(taken->reader, app) : std::nullopt;
    emit_field_event(taken->context, FieldEventKind::Focus, window);
    return true;
}

// Focus left the control's element: report Change when the text differs from the one at focus
// time (only a control with a reader has one), then Blur.
bool focus_within_lost(const ui::WeakEntity<FocusEvents>& state, ui::FocusId focus,
                       const std::shared_ptr<std::optional<std::string>>& value_at_focus,
                       const ui::FocusChange& change, ui::Window& window, ui::App& app) {
    if (!change.lost(focus)) {
        return true;
    }
    const auto taken = snapshot(state, app);
    if (!taken) {
        return false;
    }
    const std::optional<std::string> kept = std::exchange(*value_at_focus, std::nullopt);
    if (taken->reader != nullptr && kept && read_value(taken->reader, app) != kept) {
        emit_field_event(taken->context, FieldEventKind::Change, window);
    }
    emit_field_event(taken->context, FieldEventKind::Blur, window);
    return true;
}

}  // namespace

void focus_events(const ui::ElementId& id, const ui::FocusHandle& focus, const FormFieldContext& context,
                  ValueReader reader, ui::Window& window, ui::App& app) {
    if (context.form == nullptr) {
        return;
    }
    context.form->register_focus(context.key, focus);
    ui::Entity<FocusEvents> state = window.with_element_id(&id, [&] {
        return window.use_keyed_state<FocusEvents>("form-focus-events", app,
                                                   [](ui::Window&, ui::App&) { return FocusEvents{}; });
    });
    state.update(app, [&](FocusEvents& events, ui::Context<FocusEvents>&) {
        events.context = clone_form_field_context(context);
        events.reader = std::move(reader);
        if (events.gained.is_active()) {
            return;
        }
        // Made just now. The subscriptions hold the state weakly; it holds them, so they end with it.
        const ui::WeakEntity<FocusEvents> weak = state.downgrade();
        const ui::FocusId target = focus.id();
        events.gained = window.on_focus_change([weak, target, value = events.value_at_focus](
                                                   const ui::FocusChange& change, ui::Window& w, ui::App& a) {
            return focus_within_gained(weak, target, value, change, w, a);
        });
        events.lost = window.on_focus_change([weak, target, value = events.value_at_focus](
                                                 const ui::FocusChange& change, ui::Window& w, ui::App& a) {
            return focus_within_lost(weak, target, value, change, w, a);
        });
    });
}

}  // namespace vemo_ui::components::form_field
