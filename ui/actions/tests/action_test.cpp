// Action objects, identities, the start-up registration list and the registry.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ui/actions/action_registration.hpp"
#include "ui/actions/action_registry.hpp"
#include "ui/actions/builtin_actions.hpp"
#include "ui/actions/tests/support/linked_actions.hpp"
#include "ui/testing/headless_app.hpp"

namespace test_actions {
// Has documentation where Beta has none, so the registration tests can check both the filled and
// the empty optional.
struct Alpha {
    static constexpr std::string_view name = "test_actions::Alpha";
    static constexpr std::string_view documentation = "First test action.";
};
struct Beta {
    static constexpr std::string_view name = "test_actions::Beta";
};
// Another type under Alpha's name: only ever put in crafted lists.
struct AlphaAgain {
    static constexpr std::string_view name = "test_actions::Alpha";
};
}  // namespace test_actions

// Registers the type in the process-wide start-up list, so each test that reads that list finds it
// there. AlphaAgain is left out because its name would clash with this one.
UI_SUBMIT_ACTION(test_actions::Alpha)
UI_SUBMIT_ACTION(test_actions::Beta)

namespace ui {
namespace {

// The start-up list, head first (nothing changes it after main has started).
std::vector<std::string_view> list_names() {
    // The views are kept after the registration they came from is gone, so this relies on names
    // with static lifetime, such as the constants above.
    std::vector<std::string_view> names;
    for (const ActionRegistrationNode* node = action_registration_list.load(); node != nullptr;
         node = node->next) {
        names.push_back(node->build().name);
    }
    return names;
}

// Equality is asked from both sides because equals is a virtual-style call on the left operand and
// each side must recognise the other's type.
TEST(Action, UnitActionsOfOneTypeAreEqualInBothOrdersAndToTheirCopies) {
    const BoxedAction a = boxed_action<test_actions::Alpha>();
    const BoxedAction b = boxed_action<test_actions::Alpha>();
    const BoxedAction copy = a->clone_boxed();
    EXPECT_TRUE(a->equals(*b));
    EXPECT_TRUE(b->equals(*a));
    EXPECT_TRUE(a->equals(*copy));
    EXPECT_EQ(a->name(), "test_actions::Alpha");
    EXPECT_EQ(a->type_id(), action_type_id<test_actions::Alpha>);
    // Unit actions own no storage: all of them are the type's one object.
    EXPECT_FALSE(copy.owns_storage());
    EXPECT_EQ(a.get(), copy.get());
}

// Covers pairs of unit actions and pairs with an Unbind, which carries data. The Unbind names
// Alpha, yet it must not equal Alpha itself.
TEST(Action, ActionsOfDifferentTypesAreUnequal) {
    const BoxedAction alpha = boxed_action<test_actions::Alpha>();
    const BoxedAction beta = boxed_action<test_actions::Beta>();
    const BoxedAction no_action = boxed_action<NoAction>();
    const BoxedAction unbind = unbind_action("test_actions::Alpha");
    EXPECT_FALSE(alpha->equals(*beta));
    EXPECT_FALSE(beta->equals(*alpha));
    EXPECT_FALSE(alpha->equals(*no_action));
    EXPECT_FALSE(alpha->equals(*unbind));
    EXPECT_FALSE(unbind->equals(*no_action));
    // A type with the same name is still another type.
    EXPECT_NE(action_type_id<test_actions::Alpha>, action_type_id<test_actions::AlphaAgain>);
}

TEST(Action, IdentitiesAreDistinctAndFixedAtCompileTime) {
    constexpr ActionTypeId alpha = action_type_id<test_actions::Alpha>;
    // Compiles only if the identity is a constant expression; the next assertion keeps it from
    // being all zero.
    static_assert(alpha == action_type_id<test_actions::Alpha>);
    static_assert(alpha.high != 0 || alpha.low != 0);
    // A set drops repeated pairs, so five entries remain only if all five identities differ,
    // including those of types defined outside this file.
    const std::set<std::pair<std::uint64_t, std::uint64_t>> ids = {
        {alpha.high, alpha.low},
        {action_type_id<test_actions::Beta>.high, action_type_id<test_actions::Beta>.low},
        {action_type_id<NoAction>.high, action_type_id<NoAction>.low},
        {action_type_id<Unbind>.high, action_type_id<Unbind>.low},
        {action_type_id<ui_test_linked::First>.high, action_type_id<ui_test_linked::First>.low},
    };
    EXPECT_EQ(ids.size(), 5u);
}

TEST(Action, UnbindCarriesTheNameOfWhatItUnbinds) {
    const BoxedAction unbind = unbind_action("test_actions::Beta");
    // Copying the box has to give the copy an action of its own with the same name inside, unlike
    // the unit actions, which share one object.
    const BoxedAction copy = unbind;
    EXPECT_TRUE(copy.owns_storage());
    EXPECT_TRUE(copy->equals(*unbind));
    // The type is the same and only the name differs, so this fails if equality looks at the type
    // alone.
    EXPECT_FALSE(copy->equals(*unbind_action("test_actions::Alpha")));
    EXPECT_EQ(static_cast<const Unbind&>(*copy).action_name(), "test_actions::Beta");
}

TEST(ActionRegistration, TheStartupListHoldsEveryRegistrationBeforeTheAppExists) {
    // The support code reports its two actions here; both are looked up by name in the list
    // further down.
    ASSERT_EQ(ui_test_linked::linked_action_count(), 2);
    const std::vector<std::string_view> names = list_names();
    // The framework's two were pushed first, so they are read last.
    ASSERT_GE(names.size(), 6u);
    EXPECT_EQ(names[names.size() - 1], "ui::NoAction");
    EXPECT_EQ(names[names.size() - 2], "ui::Unbind");
    const std::set<std::string_view> all(names.begin(), names.end());
    // The set has as many entries as the vector only when no name was registered twice.
    EXPECT_EQ(all.size(), names.size());
    for (std::string_view name :
         {"test_actions::Alpha", "test_actions::Beta", "ui_test_linked::First", "ui_test_linked::Second"}) {
        EXPECT_TRUE(all.contains(name)) << name;
    }
    // One source file's constructors run in the order written: Beta is pushed after Alpha.
    const auto alpha = std::find(names.begin(), names.end(), "test_actions::Alpha");
    const auto beta = std::find(names.begin(), names.end(), "test_actions::Beta");
    // A push goes to the head, so the later Beta stands nearer the front and its iterator is the
    // smaller one.
    EXPECT_LT(beta, alpha);
}

// Calls the builder directly, without the list, to check what a unit action's registration holds
// when the type gives only a name, or a name and documentation.
TEST(ActionRegistration, UnitRegistrationsAreBuiltFromConstants) {
    const ActionRegistration registration = build_action_registration<test_actions::Alpha>();
    EXPECT_EQ(registration.name, "test_actions::Alpha");
    EXPECT_EQ(registration.type_id, action_type_id<test_actions::Alpha>);
    EXPECT_EQ(registration.documentation, "First test action.");
    EXPECT_TRUE(registration.deprecated_aliases.empty());
    EXPECT_FALSE(registration.deprecation_message);
    ActionSchemaGenerator generator;
    EXPECT_FALSE(registration.json_schema(generator));
    EXPECT_FALSE(build_action_registration<test_actions::Beta>().documentation);
}

TEST(ActionRegistration, PushesFromManyThreadsAllLand) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 200;
    // Sized once and not resized afterwards, because the list links the nodes by address. Only the
    // links matter here; no build function is called.
    std::vector<ActionRegistrationNode> nodes(kThreads * kPerThread);
    // A local head keeps these 1600 nodes out of the program's own start-up list.
    std::atomic<ActionRegistrationNode*> head{nullptr};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Each thread owns a separate range of nodes: thread 3 pushes 600 to 799. The
                // threads therefore compete for the head alone.
                push_action_registration(head, nodes[static_cast<std::size_t>(t * kPerThread + i)]);
            }
        });
    }
    // All pushes must be finished before the list is walked.
    for (auto& thread : threads) {
        thread.join();
    }
    // A push lost in a race would leave its node out of the walk, and the count would fall below
    // 1600.
    std::set<const ActionRegistrationNode*> seen;
    for (const ActionRegistrationNode* node = head.load(); node != nullptr; node = node->next) {
        seen.insert(node);
    }
    EXPECT_EQ(seen.size(), nodes.size());
}

// --- The registry ---------------------------------------------------------------------------------

// A crafted list, head first.
struct CraftedList {
    std::vector<ActionRegistrationNode> nodes;
    // Takes the build functions in the order they should be read. The nodes are linked by hand and
    // not pushed, since pushing would reverse that order.
    explicit CraftedList(std::vector<ActionRegistration (*)()> builds) {
        for (auto* build : builds) {
            nodes.push_back({build, &push_action_registration, nullptr});
        }
        // Links are set only after the last push_back, which could have moved the nodes. Writing
        // the bound as i + 1 keeps an empty list from underflowing, and the last node keeps its
        // null link.
        for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
            nodes[i].next = &nodes[i + 1];
        }
    }
    const ActionRegistrationNode* head() const { return nodes.empty() ? nullptr : &nodes.front(); }
};

constexpr std::string_view kAliases[] = {"test_actions::OldBeta"};
ActionRegistration beta_with_alias() {
    ActionRegistration registration = build_action_registration<test_actions::Beta>();
    registration.deprecated_aliases = kAliases;
    registration.deprecation_message = "use test_actions::Beta";
    return registration;
}

// The size counts actions, so it is 2, while names() has three entries because the alias takes a
// place just before its own action.
TEST(ActionRegistry, KeepsNamesInTheOrderReadWithAliasesFirst) {
    const CraftedList list({&build_action_registration<test_actions::Alpha>, &beta_with_alias});
    const ActionRegistry registry = ActionRegistry::build(list.head());
    ASSERT_EQ(registry.size(), 2u);
    const std::vector<std::string_view> names(registry.names().begin(), registry.names().end());
    EXPECT_EQ(names, (std::vector<std::string_view>{"test_actions::Alpha", "test_actions::OldBeta",
                                                    "test_actions::Beta"}));
    EXPECT_EQ(registry.alias_target("test_actions::OldBeta"), "test_actions::Beta");
    EXPECT_EQ(registry.deprecation_message("test_actions::Beta"), "use test_actions::Beta");
    EXPECT_EQ(registry.documentation("test_actions::Alpha"), "First test action.");
    EXPECT_EQ(registry.name_of(action_type_id<test_actions::Beta>), "test_actions::Beta");
    // An alias and the current name must lead to the same entry.
    EXPECT_EQ(registry.find("test_actions::OldBeta"), registry.find("test_actions::Beta"));
}

TEST(ActionRegistry, BuildsUnitActionsFromAnyJson) {
    const CraftedList list({&build_action_registration<test_actions::Alpha>});
    const ActionRegistry registry = ActionRegistry::build(list.head());
    // A unit action has no fields to fill, so null, an object, an array and a string must all give
    // the same action.
    for (const char* text : {"null", R"({"count": 3, "nested": {"a": [1, 2]}})", "[1, 2, 3]", R"("text")"}) {
        SCOPED_TRACE(text);
        auto action = registry.build_action("test_actions::Alpha", nlohmann::json::parse(text));
        ASSERT_TRUE(action.has_value());
        EXPECT_EQ((*action)->name(), "test_actions::Alpha");
        EXPECT_EQ((*action)->type_id(), action_type_id<test_actions::Alpha>);
    }
    // An unknown name comes back as an error value that quotes it; the program goes on.
    const auto unknown = registry.build_action("test_actions::Gamma", nlohmann::json());
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().message, "no action is registered as \"test_actions::Gamma\"");
}

TEST(ActionRegistry, TheAppBuildsItFromTheStartupListWithTheBuiltInsUnbindTakingAName) {
    testing::HeadlessApp h;
    const ActionRegistry& registry = h.app.action_registry();
    EXPECT_EQ(registry.size(), list_names().size());
    const std::vector<std::string_view> names(registry.names().begin(), registry.names().end());
    // Equality with the raw list also needs registrations without aliases, since names() would
    // list those as well.
    EXPECT_EQ(names, list_names());
    auto unbind = h.app.build_action("ui::Unbind", nlohmann::json("test_actions::Alpha"));
    ASSERT_TRUE(unbind.has_value());
    EXPECT_EQ(static_cast<const Unbind&>(**unbind).action_name(), "test_actions::Alpha");
    // Unbind needs a JSON string. An object is refused with an error, unlike the unit actions,
    // which accept it.
    auto bad = h.app.build_action("ui::Unbind", nlohmann::json::object());
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().message, "ui::Unbind takes the name of an action");
}

using ActionRegistryDeathTest = ::testing::Test;

// GoogleTest runs suites whose name ends in DeathTest before the others. EXPECT_DEATH runs the
// build in a child process and matches what it prints to standard error.
TEST_F(ActionRegistryDeathTest, ADuplicateNameStopsTheProgramNamingIt) {
    const CraftedList list({&build_action_registration<test_actions::Alpha>,
                            &build_action_registration<test_actions::AlphaAgain>});
    EXPECT_DEATH(ActionRegistry::build(list.head()),
                 "the action \"test_actions::Alpha\" is already registered");
}

TEST_F(ActionRegistryDeathTest, AnAliasEqualToANameReadEarlierStopsTheProgram) {
    // Being static lets the lambda below use the array without a capture; a capturing lambda could
    // not become the plain function pointer a node holds.
    static constexpr std::string_view alias[] = {"test_actions::Alpha"};
    // Alpha is read first, so the clash appears when Beta's alias is entered. The unary plus makes
    // the conversion to a function pointer explicit.
    const CraftedList list({&build_action_registration<test_actions::Alpha>, +[] {
                                ActionRegistration r = build_action_registration<test_actions::Beta>();
                                r.deprecated_aliases = alias;
                                return r;
                            }});
    EXPECT_DEATH(ActionRegistry::build(list.head()),
                 "the action \"test_actions::Alpha\" is already registered");
}

}  // namespace
}  // namespace ui
