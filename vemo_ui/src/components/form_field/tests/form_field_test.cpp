// Form field focus events, heard by a recording form: a control with two focusable children and an
// element outside it.

#include "vemo_ui/src/components/form_field/form_field.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/elements/elements.hpp"
#include "ui/testing/element_harness.hpp"

namespace vemo_ui::components::form_field {
namespace {

using ui::testing::ElementHarness;
using Log = std::vector<std::string>;

// The switch has no default, so "?" is reached only by a value outside the three kinds.
const char* kind_name(FieldEventKind kind) {
    switch (kind) {
        case FieldEventKind::Change:
            return "Change";
        case FieldEventKind::Blur:
            return "Blur";
        case FieldEventKind::Focus:
            return "Focus";
    }
    return "?";
}

// Keeps only a pointer to the caller's log, so the log has to outlive the form.
struct RecordingForm final : FormBinding {
    Log* log;
    int registrations = 0;
    std::vector<FieldIdentity> identities;
    std::vector<std::uint32_t> details;
    explicit RecordingForm(Log& into) : log(&into) {}

    void register_focus(const FieldKey&, const ui::FocusHandle&) override { ++registrations; }
    // Adds one log entry per event from kind, key name and event flag, such as "Focus name 5".
    // Identity and detail go to lists of their own in the same order, so a test can compare them
    // apart from the text.
    void field_event(const FieldKey& key, FieldEventKind kind, std::uint8_t event_flag, std::uint32_t detail,
                     FieldIdentity identity, ui::App&) override {
        log->push_back(std::string(kind_name(kind)) + " " + key.name + " " + std::to_string(event_flag));
        identities.push_back(identity);
        details.push_back(detail);
    }
};

FormFieldContext context_for(std::shared_ptr<FormBinding> form) {
    FormFieldContext context;
    context.identity = {7, 2};
    context.form = std::move(form);
    context.key = {"name"};
    context.flags = {0, 0, 0, 5, 0, 0};  // the event flag
    return context;
}

// Member order matters: the form takes a pointer to the log, and the context is built from the
// form, so each has to be declared after what it uses.
struct Field {
    Log log;
    std::shared_ptr<RecordingForm> form = std::make_shared<RecordingForm>(log);
    std::optional<FormFieldContext> context = context_for(form);
    std::optional<std::string> text;  // what the control's reader returns
    bool with_reader = false;
    ui::FocusHandle field = ui::FocusHandle::create();
    ui::FocusHandle first = ui::FocusHandle::create();
    ui::FocusHandle second = ui::FocusHandle::create();
    ui::FocusHandle other = ui::FocusHandle::create();
    ui::GlobalElementId state_id;

    ui::AnyElement render(ui::Window& window, ui::App& app) {
        const ui::ElementId id = "field";
        // Asks for the id under the same "field" scope that focus_events is given, so that a test
        // can look up the state kept for this field.
        state_id = window.with_element_id(&id, [&] { return window.global_id("form-focus-events"); });
        if (context) {
            ValueReader reader;
            if (with_reader) {
                // The reader looks at the member when it is called, not when it is made, so a test
                // can change the text after focus without a refresh.
                reader = std::make_shared<const std::function<std::optional<std::string>(ui::App&)>>(
                    [this](ui::App&) { return text; });
            }
            focus_events(id, field, *context, reader, window, app);
        }
        // The handles first and second lie inside the tracked "field" div and other is its
        // sibling, so of these moves only the one to other leaves the field.
        return ui::div()
            .flex_col()
            .child(ui::div()
                       .id("field")
                       .track_focus(field)
                       .child(ui::div().h(ui::px(10)).track_focus(first))
                       .child(ui::div().h(ui::px(10)).track_focus(second)))
            .child(ui::div().h(ui::px(10)).track_focus(other));
    }
};

// The harness renders through a lambda that uses field, so field is declared first and destroyed
// last.
struct FormFieldTest : ::testing::Test {
    Field field;
    ElementHarness t{[this](ui::Window& w, ui::App& a) { return field.render(w, a); }};

    void focus(const ui::FocusHandle& handle) {
        (void)t.handle.update(t.app(),
                              [&](ui::testing::TreeView&, ui::Window& w, auto&) { handle.focus(w); });
        t.draw();
    }
};

TEST_F(FormFieldTest, EnteringReportsFocusOnceMovingInsideNothingAndLeavingBlur) {
    focus(field.first);
    EXPECT_EQ(field.log, Log{"Focus name 5"});
    focus(field.second);  // between two children: still inside
    focus(field.field);
    EXPECT_EQ(field.log, Log{"Focus name 5"});
    focus(field.other);
    EXPECT_EQ(field.log, (Log{"Focus name 5", "Blur name 5"}));
    EXPECT_EQ(field.form->identities, (std::vector<FieldIdentity>{{7, 2}, {7, 2}}));
    EXPECT_EQ(field.form->details, (std::vector<std::uint32_t>{0, 0}));
    EXPECT_GT(field.form->registrations, 0) << "each render registers the focus handle";
}

TEST_F(FormFieldTest, LeavingReportsChangeFirstOnlyWithAReaderAndAChangedText) {
    struct Row {
        const char* name;
        bool with_reader;
        std::optional<std::string> at_focus;
        std::optional<std::string> at_blur;
        Log log;
    };
    // Change needs a reader, a text at focus and a different result at blur. A text that has
    // vanished counts as different, while a missing text at focus gives nothing to compare with,
    // even when blur finds "b".
    const Row rows[] = {
        {"changed text", true, "a", "b", {"Focus name 5", "Change name 5", "Blur name 5"}},
        {"the same text", true, "a", "a", {"Focus name 5", "Blur name 5"}},
        {"text gone", true, "a", std::nullopt, {"Focus name 5", "Change name 5", "Blur name 5"}},
        {"no text at focus", true, std::nullopt, "b", {"Focus name 5", "Blur name 5"}},
        {"no reader", false, "a", "b", {"Focus name 5", "Blur name 5"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one fixture. Each ends with focus on other, so the next one enters the
        // field afresh with an emptied log.
        field.log.clear();
        field.with_reader = row.with_reader;
        field.text = row.at_focus;
        t.refresh();
        focus(field.first);
        field.text = row.at_blur;
        focus(field.other);
        EXPECT_EQ(field.log, row.log);
    }
}

TEST_F(FormFieldTest, EventsReachTheFormAfterTheUpdateInWhichFocusMoved) {
    // The probe writes to the same log while the focus change is being announced, so the order of
    // the two entries shows that the form's event came later.
    ui::Subscription probe = t.window().on_focus_change(
        [&](const ui::FocusChange&, ui::Window&, ui::App&) { field.log.push_back("focus changed"); });
    focus(field.first);
    EXPECT_EQ(field.log, (Log{"focus changed", "Focus name 5"}));
}

TEST_F(FormFieldTest, EventsCarryTheContextOfTheLastRender) {
    focus(field.first);
    // Focus was reported under the old key and flag. The refresh hands over the changed context,
    // and the Blur that follows uses it: "renamed" and 9 in place of "name" and 5.
    field.context->key = {"renamed"};
    field.context->flags[3] = 9;
    t.refresh();
    focus(field.other);
    EXPECT_EQ(field.log, (Log{"Focus name 5", "Blur renamed 9"}));
}

TEST_F(FormFieldTest, WithoutAFormThereIsNoStateAndNothingIsReported) {
    EXPECT_TRUE(t.window().has_element_state<ui::Entity<FocusEvents>>(field.state_id));
    // Clears the count from earlier renders, so the zero expected below covers only renders
    // without a form. The fixture's own pointer keeps the form readable after the context lets go
    // of it.
    field.form->registrations = 0;
    field.context->form = nullptr;
    t.refresh();
    EXPECT_FALSE(t.window().has_element_state<ui::Entity<FocusEvents>>(field.state_id))
        << "the state goes with the form";
    focus(field.first);
    focus(field.other);
    EXPECT_TRUE(field.log.empty());
    EXPECT_EQ(field.form->registrations, 0);

    field.context.reset();  // a control without a context at all
    t.refresh();
    focus(field.first);
    EXPECT_TRUE(field.log.empty());
}

TEST(FormFieldContext, TheCopyCountsEverySharedHandleUp) {
    Log log;
    FormFieldContext context;
    context.form = std::make_shared<RecordingForm>(log);
    context.form_state = std::make_shared<int>(1);
    context.field_state = std::make_shared<int>(2);
    context.linked.emplace(std::make_shared<int>(3), std::make_shared<int>(4));
    context.flags = {1, 1, 0, 0, 0, 0};
    const FormFieldContext copy = clone_form_field_context(context);
    // Each count of 2 is one owner in context and one in copy.
    EXPECT_EQ(context.form.use_count(), 2);
    EXPECT_EQ(context.form_state.use_count(), 2);
    EXPECT_EQ(context.field_state.use_count(), 2);
    EXPECT_EQ(context.linked->first.use_count(), 2);
    EXPECT_EQ(context.linked->second.use_count(), 2);
    EXPECT_TRUE(copy.invalid());
    EXPECT_TRUE(copy.required());
}

TEST(FormFieldEvents, AnEventQueuedForAWindowThatClosesIsDropped) {
    Log log;
    const FormFieldContext context = context_for(std::make_shared<RecordingForm>(log));
    ElementHarness t([](ui::Window&, ui::App&) { return ui::div(); });
    (void)t.handle.update(t.app(), [&](ui::testing::TreeView&, ui::Window& w, auto&) {
        // The event is emitted and the window closed within one update, so by the time the queue
        // runs the window is gone.
        emit_field_event(context, FieldEventKind::Blur, w);
        w.close();
    });
    t.h.platform.run_until_parked();
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace vemo_ui::components::form_field
