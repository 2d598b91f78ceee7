// Controllable values: a control rendered with each owner, clicked with an equal and a different
// value; what is written, re-rendered and reported, and in which order.

#include "vemo_ui/src/components/controllable/controllable.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/elements/elements.hpp"
#include "ui/testing/element_harness.hpp"

namespace vemo_ui::components::controllable {
namespace {

using forms::CheckState;
using ui::testing::ElementHarness;
using Log = std::vector<std::string>;

// Spelled out because the expected log rows hold words; std::to_string would turn a bool into "1"
// or "0".
std::string text(bool value) {
    return value ? "true" : "false";
}

// The switch has no default, so a compiler that checks enum switches can point out an Owner added
// later. The "?" after it serves only a value outside the three cases.
const char* owner_name(Owner owner) {
    switch (owner) {
        case Owner::Local:
            return "local";
        case Owner::Controlled:
            return "controlled";
        case Owner::Binding:
            return "binding";
    }
    return "?";
}

// A flag control: each click asks for `request` through the render's set callback.
struct FlagControl {
    // Decides which of the fields below a render passes on: `bound` is reachable only for Binding,
    // and `controlled` only for Controlled.
    Owner owner = Owner::Local;
    bool controlled = false;  // the caller's value, when it controls the control
    bool bound = false;       // the value behind the binding
    bool default_value = false;
    bool with_handler = true;
    bool request = true;
    // Writes and handler calls share one log, so comparing it checks their order as well as their
    // number.
    Log log;
    // The result of the latest render. A click that causes no render leaves it as it was, so tests
    // refresh before they read the value.
    UsedValue<bool> used;

    ui::AnyElement render(ui::Window& window, ui::App& app) {
        std::optional<ValueBinding<bool>> binding;
        if (owner == Owner::Binding) {
            // Both closures hold `this`, so the control must stay at one address while a harness
            // can still call them. The tests therefore assign a new FlagControl into the fixture's
            // member and don't move it elsewhere.
            binding = value_binding<bool>([this](ui::App&) { return bound; },
                                          [this](const bool& v, ui::App&) {
                                              log.push_back("write " + text(v));
                                              bound = v;
                                          });
        }
        // Empty for the two other owners; `controlled = false` would otherwise count as a value
        // given by the caller.
        const std::optional<bool> value =
            owner == Owner::Controlled ? std::optional(controlled) : std::nullopt;
        // Stays null without a handler, which the hook has to accept.
        ValueCallback<bool> handler;
        if (with_handler) {
            // For a binding the entry also holds what `bound` contains at that moment. "handler
            // true bound true" can appear only if the write came first; the other order would log
            // "bound false".
            handler = value_callback<bool>([this](const bool& v, ui::Window&, ui::App&) {
                // A bound value is already written when the handler hears of it.
                log.push_back("handler " + text(v) +
                              (owner == Owner::Binding ? " bound " + text(bound) : ""));
            });
        }
        used = use_controllable<bool>("control", binding, value, default_value, handler, window, app);
        return ui::div()
            .id("control")
            .size(ui::px(20))
            .on_click([this, set = used.set](const ui::ClickEvent&, ui::Window& w, ui::App& a) {
                (*set)(request, w, a);
            });
    }
};

struct ControlTest : ::testing::Test {
    // Declared before the harness and so destroyed after it, because the harness's render closure
    // points at this member.
    FlagControl control;
    std::unique_ptr<ElementHarness> t;

    void open() {
        // Ends the previous row's harness before the next is built; make_unique alone would keep
        // both alive until the assignment.
        t.reset();
        t = std::make_unique<ElementHarness>(
            [this](ui::Window& w, ui::App& a) { return control.render(w, a); });
    }
    // Meaningful only as a difference: tests take the count after opening and compare it after the
    // click.
    int renders() { return t->view().renders; }
};

TEST_F(ControlTest, EachOwnerWritesRendersAndReportsOnlyADifferentValue) {
    struct Row {
        Owner owner;
        bool request;
        Log log;           // what the click did, in order
        bool re_rendered;  // the control's own state changed
        bool shown_after;  // the value the next render shows
    };
    // With `false` on show, a request for `true` takes three paths. Local stores it and
    // re-renders. Controlled only reports it, so the next render still shows the caller's `false`.
    // Binding writes and then reports, and since `bound` lies outside the control's own state,
    // nothing re-renders until the refresh reads it.
    const Row rows[] = {
        {Owner::Local, false, {}, false, false},
        {Owner::Local, true, {"handler true"}, true, true},
        {Owner::Controlled, false, {}, false, false},
        {Owner::Controlled, true, {"handler true"}, false, false},  // until the caller renders it
        {Owner::Binding, false, {}, false, false},
        {Owner::Binding, true, {"write true", "handler true bound true"}, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(owner_name(row.owner)) + (row.request ? ", different" : ", equal"));
        // Clears the log and the bound value left by the previous row; the last Binding row would
        // otherwise depend on what ran before it.
        control = FlagControl{};
        control.owner = row.owner;
        control.request = row.request;
        open();
        EXPECT_EQ(control.used.owner, row.owner);
        // The starting value is false for each owner, which is what makes `request` false the
        // equal case and true the different one.
        EXPECT_FALSE(control.used.value);
        const int before = renders();
        t->click("control");
        EXPECT_EQ(control.log, row.log);
        EXPECT_EQ(renders() > before, row.re_rendered);
        // Comes after the render count is compared, since it forces a render itself. It is needed
        // for the Controlled and Binding rows, where `used` would still hold the value from before
        // the click.
        t->refresh();
        EXPECT_EQ(control.used.value, row.shown_after);
    }
}

TEST_F(ControlTest, ABindingWinsOverAControlledValueWhichWinsOverTheLocalOne) {
    control = FlagControl{};
    control.owner = Owner::Binding;
    control.controlled = false;
    control.bound = true;
    control.default_value = false;
    open();
    EXPECT_EQ(control.used.owner, Owner::Binding);
    EXPECT_TRUE(control.used.value);

    // The same harness goes on, so the owner changes between two renders of one control. The local
    // default is still false, so a true value can only come from the caller.
    control.owner = Owner::Controlled;
    control.controlled = true;
    t->refresh();
    EXPECT_EQ(control.used.owner, Owner::Controlled);
    EXPECT_TRUE(control.used.value);

    // A binding that cannot read is no binding.
    std::optional<ValueBinding<bool>> unreadable = ValueBinding<bool>{};
    (void)t->handle.update(t->app(), [&](ui::testing::TreeView&, ui::Window& w, auto& cx) {
        // The optional is engaged but the binding inside it is default-constructed, so being
        // present is not enough to own the value. The next candidate, the caller's `true`, takes
        // over.
        const UsedValue<bool> used = use_controllable<bool>("x", unreadable, true, false, nullptr, w, cx);
        EXPECT_EQ(used.owner, Owner::Controlled);
    });
}

// The caller's value stays false, so `true` differs from it at each of the three clicks.
// Remembering the last request and dropping repeats would leave one entry where three are
// expected.
TEST_F(ControlTest, AControlledCallerThatIgnoresTheChangeGetsTheSameRequestEachClick) {
    control = FlagControl{};
    control.owner = Owner::Controlled;
    open();
    t->click("control");
    t->click("control");
    t->click("control");
    EXPECT_EQ(control.log, (Log{"handler true", "handler true", "handler true"}));
    EXPECT_FALSE(control.used.value);
}

TEST_F(ControlTest, ALocalValueReRendersWithoutAHandlerAndKeepsItsFirstDefault) {
    control = FlagControl{};
    control.owner = Owner::Local;
    control.with_handler = false;
    open();
    const int before = renders();
    t->click("control");
    EXPECT_GT(renders(), before);
    // Read without a refresh: the click itself re-rendered and so updated `used`.
    EXPECT_TRUE(control.used.value);

    control.request = false;
    // The stored value is true by now, so the request for false is a real change. If the new
    // default were applied again, the refresh below would bring back true.
    control.default_value = true;  // a later default changes nothing
    t->click("control");
    EXPECT_FALSE(control.used.value);
    t->refresh();
    EXPECT_FALSE(control.used.value);
    EXPECT_TRUE(control.log.empty());
}

TEST_F(ControlTest, ALocalValueIsMadeAgainFromTheDefaultAfterTheControlWasAbsent) {
    bool shown = true;
    control = FlagControl{};
    control.owner = Owner::Local;
    control.with_handler = false;
    // Builds the harness itself and not through open(), because the root has to be able to leave
    // the control out.
    t = std::make_unique<ElementHarness>([&](ui::Window& w, ui::App& a) -> ui::AnyElement {
        return shown ? control.render(w, a) : ui::AnyElement(ui::div());
    });
    t->click("control");
    EXPECT_TRUE(control.used.value);
    shown = false;
    // This render without the control is what drops its state. Setting `shown` to false and back
    // with no refresh between would go unnoticed, and the value would still be true.
    t->refresh();
    shown = true;
    t->refresh();
    EXPECT_FALSE(control.used.value);
}

// Two sets with the same new value in one event, straight on the record: the entity's current
// value is what the second compares with.
TEST(Controllable, TwoEqualSetsInOneEventWriteAndReportOnce) {
    Log log;
    ui::Entity<CheckState> entity;
    ElementHarness t([&](ui::Window& w, ui::App& app) {
        // The render only creates the state and hands its entity out; the rest of the test works
        // on that entity without a control.
        entity = local_value<CheckState>("box", CheckState::Unchecked, w, app).entity;
        return ui::div();
    });
    ui::Subscription notified =
        t.app().observe(entity, [&](const ui::Entity<CheckState>&, ui::App&) { log.push_back("notify"); });
    const ValueCallback<CheckState> handler =
        value_callback<CheckState>([&](const CheckState& v, ui::Window&, ui::App& app) {
            // Logs the value passed in beside the value stored, so "handler 1 stored 1" proves
            // that the store came before the call.
            log.push_back("handler " + std::to_string(static_cast<int>(v)) + " stored " +
                          std::to_string(static_cast<int>(entity.read(app))));
        });
    // The snapshot remains Unchecked for both calls. Compared with it, the second set would look
    // like a change too and log a second handler entry.
    const ValueCallback<CheckState> set =
        share(Controllable<CheckState>{entity, handler, CheckState::Unchecked});
    (void)t.handle.update(t.app(), [&](ui::testing::TreeView&, ui::Window& w, auto& cx) {
        (*set)(CheckState::Checked, w, cx);
        (*set)(CheckState::Checked, w, cx);
    });
    // Written before the handler ran; the notification is served when the event's update ends.
    EXPECT_EQ(log, (Log{"handler 1 stored 1", "notify"}));
    EXPECT_EQ(entity.read(t.app()), CheckState::Checked);
}

TEST(Controllable, TheOptionalIndexComparesPresenceAndIndex) {
    struct Row {
        Index snapshot;
        Index requested;
        bool reported;
    };
    // There is no entity in these records, so the request is compared with the snapshot. Index 0
    // is the case to watch: it is a real index and must not be taken for none.
    const Row rows[] = {
        {std::nullopt, std::nullopt, false},  // none = none
        {std::nullopt, 0, true},              // none != 0
        {0, std::nullopt, true},
        {3, 3, false},  // 3 = 3
        {3, 4, true},
    };
    // Draws an empty box; it is here to supply the window and app that a set call needs.
    ElementHarness t([](ui::Window&, ui::App&) { return ui::div(); });
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << (row.snapshot ? std::to_string(*row.snapshot) : "none") << " -> "
                                        << (row.requested ? std::to_string(*row.requested) : "none"));
        int reports = 0;
        const ValueCallback<Index> set = share(Controllable<Index>{
            std::nullopt, value_callback<Index>([&](const Index&, ui::Window&, ui::App&) { ++reports; }),
            row.snapshot});
        (void)t.handle.update(
            t.app(), [&](ui::testing::TreeView&, ui::Window& w, auto& cx) { (*set)(row.requested, w, cx); });
        // Counts calls and not just whether one happened, so a double report fails as well.
        EXPECT_EQ(reports, row.reported ? 1 : 0);
    }
}

}  // namespace
}  // namespace vemo_ui::components::controllable
