// The catalogue's actions as framework action objects, their start-up registrations, and the
// registry read from them.

#include "vemo_ui/src/actions/catalogue_registration.hpp"

#include "ui/actions/action_registry.hpp"
#include "ui/actions/builtin_actions.hpp"
#include "ui/headless/headless_platform.hpp"
#include "ui/runtime/app.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// A second action type under a name the catalogue already has: only ever put on crafted lists.
namespace impostor {
// Shares its text with the catalogue's vemo_focus::FocusNext but is a separate C++ type, so a
// clash between the two can be found by name alone, not by one type appearing twice.
struct FocusNext {
    static constexpr std::string_view name = "vemo_focus::FocusNext";
};
}  // namespace impostor

namespace vemo_ui::actions {
namespace {

// The process-wide start-up list, head first. Nothing pushes onto it once main has started.
std::vector<ui::ActionRegistration> startup_list() {
    std::vector<ui::ActionRegistration> read;
    // Each push makes its node the new head, so following next runs from the newest registration
    // back to the oldest; pushing A and then B reads as B, A. The nodes store a build function,
    // and calling it makes the registration.
    for (const ui::ActionRegistrationNode* node = ui::action_registration_list.load(); node != nullptr;
         node = node->next) {
        read.push_back(node->build());
    }
    return read;
}

// The names the registry should read: the catalogue newest first, then the framework's two (it
// pushes NoAction, then Unbind).
std::vector<std::string_view> expected_read_order() {
    std::vector<std::string_view> names;
    // Rows are pushed in table order, so reading from the head meets them backwards:
    // action_palette::ToggleActionPalette from the last row leads, and code_editor::MoveLeft from
    // row 0 comes just before Unbind.
    for (auto row = catalogue.rbegin(); row != catalogue.rend(); ++row) {
        names.push_back(row->name);
    }
    names.push_back(ui::Unbind::kName);
    names.push_back(ui::NoAction::name);
    return names;
}

bool in_catalogue(std::string_view name) {
    return std::any_of(catalogue.begin(), catalogue.end(),
                       [&](const ActionEntry& entry) { return entry.name == name; });
}

std::size_t row_of(std::string_view name) {
    const auto found = std::find_if(catalogue.begin(), catalogue.end(),
                                    [&](const ActionEntry& entry) { return entry.name == name; });
    EXPECT_NE(found, catalogue.end()) << name;
    return static_cast<std::size_t>(found - catalogue.begin());
}

TEST(CatalogueRegistration, TheStartupListHoldsTheCatalogueNewestFirstAndTheFrameworksTwoLast) {
    const std::vector<ui::ActionRegistration> list = startup_list();
    std::vector<std::string_view> names;
    // Types and names are counted apart because two types may share a name, as the impostor does.
    // Both sets must reach 192, the 190 catalogue rows plus the framework's two.
    std::unordered_set<ui::ActionTypeId, ui::ActionTypeIdHash> identities;
    std::unordered_set<std::string_view> distinct_names;
    for (const ui::ActionRegistration& registration : list) {
        names.push_back(registration.name);
        identities.insert(registration.type_id);
        distinct_names.insert(registration.name);
    }
    EXPECT_EQ(list.size(), 192u);
    EXPECT_EQ(identities.size(), 192u);
    EXPECT_EQ(distinct_names.size(), 192u);
    EXPECT_EQ(names, expected_read_order());
    // Comparing addresses shows more than the names can: the head is the last row's own node, so
    // nothing was pushed after it.
    EXPECT_EQ(ui::action_registration_list.load(), &catalogue_registration_node(action_count - 1));
}

TEST(CatalogueRegistration, EveryRegistrationIsBuiltFromItsRowsConstants) {
    ui::ActionSchemaGenerator generator;
    // push_action_registration is overloaded, taking a node alone or a head and a node. The cast
    // picks the first form, since EXPECT_EQ gives no target type from which the compiler could
    // choose.
    const auto push = static_cast<void (*)(ui::ActionRegistrationNode&)>(&ui::push_action_registration);
    for (std::size_t row = 0; row < action_count; ++row) {
        SCOPED_TRACE(catalogue[row].name);
        const ui::ActionRegistrationNode& node = catalogue_registration_node(row);
        EXPECT_EQ(node.submit, push);
        const ui::ActionRegistration registration = node.build();
        const ui::BoxedAction action = boxed_catalogue_action(row);
        EXPECT_EQ(registration.name, catalogue[row].name);
        EXPECT_EQ(registration.documentation, catalogue[row].documentation);
        EXPECT_EQ(registration.type_id, action->type_id());
        EXPECT_EQ(action->name(), registration.name);
        EXPECT_TRUE(registration.deprecated_aliases.empty());
        EXPECT_FALSE(registration.deprecation_message.has_value());
        // The pointer is called on the next line, so a null one has to end the test here. The call
        // then returns an empty optional: these actions offer no schema.
        ASSERT_NE(registration.json_schema, nullptr);
        EXPECT_FALSE(registration.json_schema(generator).has_value());
    }
}

TEST(CatalogueRegistration, TogglePinTabIsRegisteredWithItsLineFeeds) {
    const auto row = ActionRef("dock::TogglePinTab").row();
    const std::optional<std::string_view> documentation =
        catalogue_registration_node(row).build().documentation;
    ASSERT_TRUE(documentation.has_value());
    EXPECT_EQ(std::count(documentation->begin(), documentation->end(), '\n'), 2);
    EXPECT_EQ(*documentation, catalogue[row].documentation);
}

TEST(CatalogueActions, BuildFromJsonReleasesAnyValueAndYieldsTheUnitAction) {
    const std::vector<nlohmann::json> values{
        nullptr,
        nlohmann::json::object({{"direction", "left"}, {"nested", {{"deep", {1, 2, 3}}}}}),
        nlohmann::json::array({1, "two", nullptr, nlohmann::json::object()}),
        "a text",
        42.5,
        true,
    };
    for (std::size_t row = 0; row < action_count; ++row) {
        SCOPED_TRACE(catalogue[row].name);
        const ui::ActionRegistration registration = catalogue_registration_node(row).build();
        const ui::BoxedAction expected = boxed_catalogue_action(row);
        for (const nlohmann::json& value : values) {
            // Passes a fresh copy, so the shared value stays whole for the next row whatever the
            // builder does with its argument.
            auto built = registration.build_from_json(nlohmann::json(value));
            ASSERT_TRUE(built.has_value()) << value.dump();
            EXPECT_EQ((*built)->name(), catalogue[row].name);
            EXPECT_EQ((*built)->type_id(), registration.type_id);
            EXPECT_TRUE((*built)->equals(*expected));
            EXPECT_FALSE(built->owns_storage()) << "a unit action owns nothing";
        }
    }
}

TEST(CatalogueActions, ActionsOfOneRowAreEqualAndOfTwoRowsNever) {
    std::vector<ui::BoxedAction> actions;
    for (std::size_t row = 0; row < action_count; ++row) {
        actions.push_back(boxed_catalogue_action(row));
    }
    for (std::size_t row = 0; row < action_count; ++row) {
        SCOPED_TRACE(catalogue[row].name);
        const ui::BoxedAction copy = actions[row]->clone_boxed();
        EXPECT_TRUE(actions[row]->equals(*copy));
        EXPECT_TRUE(copy->equals(*actions[row]));
        EXPECT_FALSE(copy.owns_storage());
        EXPECT_EQ(copy.get(), actions[row].get()) << "every object of a unit action is its one object";
        // Runs through both orders of every pair, 190 x 189 = 35,910 comparisons, so equals() has
        // to reject in either direction.
        for (std::size_t other = 0; other < action_count; ++other) {
            if (other != row) {
                EXPECT_FALSE(actions[row]->equals(*actions[other])) << catalogue[other].name;
            }
        }
    }
}

TEST(CatalogueActions, TheFrameworksBuiltInActionsClashWithNoLibraryAction) {
    EXPECT_FALSE(in_catalogue(ui::NoAction::name));
    EXPECT_FALSE(in_catalogue(ui::Unbind::kName));
    const ui::BoxedAction no_action = ui::boxed_action<ui::NoAction>();
    // This unbind carries the name of a real action, yet it must still differ from
    // vemo_focus::FocusNext in type and in equality.
    const ui::BoxedAction unbind = ui::unbind_action("vemo_focus::FocusNext");
    for (std::size_t row = 0; row < action_count; ++row) {
        SCOPED_TRACE(catalogue[row].name);
        const ui::BoxedAction action = boxed_catalogue_action(row);
        for (const ui::BoxedAction* builtin : {&no_action, &unbind}) {
            EXPECT_NE(action->type_id(), (*builtin)->type_id());
            EXPECT_FALSE(action->equals(**builtin));
            EXPECT_FALSE((*builtin)->equals(*action));
        }
    }
}

TEST(CatalogueRegistry, TheAppReadsTheStartupListNewestFirst) {
    // The registry is read straight after construction, so the App must have filled it from the
    // start-up list by then.
    ui::App app(std::make_unique<ui::HeadlessPlatform>());
    const ui::ActionRegistry& registry = app.action_registry();
    EXPECT_EQ(registry.size(), 192u);
    const std::vector<std::string_view> names(registry.names().begin(), registry.names().end());
    EXPECT_EQ(names, expected_read_order());
    for (std::size_t row = 0; row < action_count; ++row) {
        SCOPED_TRACE(catalogue[row].name);
        const ui::BoxedAction action = boxed_catalogue_action(row);
        EXPECT_EQ(registry.documentation(catalogue[row].name), catalogue[row].documentation);
        EXPECT_EQ(registry.name_of(action->type_id()), catalogue[row].name);
        auto built = app.build_action(catalogue[row].name, nlohmann::json::object({{"ignored", 1}}));
        ASSERT_TRUE(built.has_value());
        EXPECT_TRUE((*built)->equals(*action));
    }
}

// A list of copies of catalogue nodes, pushed the way start-up pushes, onto a head of its own.
class CraftedList {
  public:
    // Puts a new node in front of the ones pushed before it. The list links nodes by raw pointer,
    // so each node is allocated separately and keeps its address when nodes_ grows.
    void push(ui::ActionRegistration (*build)()) {
        nodes_.push_back(std::make_unique<ui::ActionRegistrationNode>(
            ui::ActionRegistrationNode{build, &ui::push_action_registration, nullptr}));
        ui::push_action_registration(head_, *nodes_.back());
    }
    // Copies just the row's build function into a new node. Pushing the catalogue's own node would
    // overwrite its next, which links the start-up list.
    void push_row(std::string_view name) { push(catalogue_registration_node(row_of(name)).build); }
    const ui::ActionRegistrationNode* head() const { return head_.load(); }

  private:
    // Owns the nodes that head_ and their next pointers refer to, so a list read through head() is
    // valid while this object lives.
    std::vector<std::unique_ptr<ui::ActionRegistrationNode>> nodes_;
    std::atomic<ui::ActionRegistrationNode*> head_{nullptr};
};

TEST(CatalogueRegistry, ReadsACraftedListNewestFirst) {
    CraftedList list;
    list.push_row("code_editor::MoveLeft");
    list.push_row("vemo_focus::FocusNext");
    list.push_row("action_palette::ToggleActionPalette");
    const ui::ActionRegistry registry = ui::ActionRegistry::build(list.head());
    const std::vector<std::string_view> names(registry.names().begin(), registry.names().end());
    EXPECT_EQ(names, (std::vector<std::string_view>{"action_palette::ToggleActionPalette",
                                                    "vemo_focus::FocusNext", "code_editor::MoveLeft"}));
}

class CatalogueRegistryDeathTest : public ::testing::Test {
  protected:
    // The "threadsafe" style starts the test binary anew for the child process and reruns the test
    // up to the death statement, instead of carrying on from a plain fork.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(CatalogueRegistryDeathTest, ADuplicateNameStopsTheProgramNamingIt) {
    CraftedList list;
    list.push_row("code_editor::MoveLeft");
    list.push_row("vemo_focus::FocusNext");
    // The impostor is pushed last and so sits at the head, with the real vemo_focus::FocusNext
    // behind it. The program must stop inside build(), and the expected text is matched as a
    // pattern against what the dying process wrote to standard error.
    list.push(&ui::build_action_registration<impostor::FocusNext>);
    EXPECT_DEATH(ui::ActionRegistry::build(list.head()),
                 "the action \"vemo_focus::FocusNext\" is already registered");
}

TEST_F(CatalogueRegistryDeathTest, AnotherTypeInFrontOfTheStartupListStopsTheProgramNamingIt) {
    // Linked by hand to the current head instead of being pushed, so the process-wide list is left
    // unchanged and the other tests still find 192 nodes on it.
    ui::ActionRegistrationNode in_front{&ui::build_action_registration<impostor::FocusNext>,
                                        &ui::push_action_registration, ui::action_registration_list.load()};
    EXPECT_DEATH(ui::ActionRegistry::build(&in_front),
                 "the action \"vemo_focus::FocusNext\" is already registered");
}

}  // namespace
}  // namespace vemo_ui::actions
