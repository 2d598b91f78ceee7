// Misuse of the framework stops the program with a message that names the mistake.

#include <gtest/gtest.h>

#include <thread>

#include "ui/testing/headless_app.hpp"
#include "ui/testing/misuse_cases.hpp"

namespace ui {
namespace {

using testing::HeadlessApp;

struct Model {
    int value = 0;
};

// Never set as a global, which is what the update_global case relies on.
struct Missing {};

// Each case holds a name, a lambda committing one misuse, and a pattern for the expected message.
// The lambdas build their own HeadlessApp, so cases share no state.
TEST(Contract, MisuseStopsWithAClearMessage) {
    const testing::MisuseCase cases[] = {
        {"nested update of one entity",
         [] {
             HeadlessApp h;
             auto m = h.app.new_entity(Model{});
             // The inner update starts while the outer one on the same entity is still running.
             m.update(h.app,
                      [&](Model&, Context<Model>& cx) { m.update(cx, [](Model&, Context<Model>&) {}); });
         },
         "updates of one entity can't nest"},
        {"read during its own update",
         [] {
             HeadlessApp h;
             auto m = h.app.new_entity(Model{});
             m.update(h.app, [&](Model&, Context<Model>& cx) { (void)m.read(cx); });
         },
         "read while it is being updated"},
        {"a handle of another App",
         [] {
             HeadlessApp first;
             HeadlessApp second;
             // The handle comes from `first` and is read through `second`, with both still alive.
             auto m = first.app.new_entity(Model{});
             (void)m.read(second.app);
         },
         "an App it does not belong to"},
        {"a foreground task spawned off the UI thread",
         [] {
             HeadlessApp h;
             // Joining at once keeps `h`, captured by reference, alive for the thread; destroying
             // an unjoined std::thread would also terminate, without the expected message.
             std::thread([&] {
                 h.app.foreground_executor().spawn([]() -> Task<void> { co_return; }).detach();
             }).join();
         },
         "spawned off the UI thread"},
        {"update_global of a global that is not set",
         [] {
             HeadlessApp h;
             // The pattern's `.*` allows for the namespaces that type_name puts before Missing.
             h.app.update_global<Missing>([](Missing&, App&) {});
         },
         "update_global of .*Missing, which is not set"},
        {"a task spawned twice",
         [] {
             HeadlessApp h;
             // This call is the first spawn; handing its result back to spawn is the second.
             auto task = h.app.spawn([](App&) -> Task<void> { co_return; });
             (void)h.app.spawn(std::move(task));
         },
         "spawned twice"},
    };
    testing::expect_each_stops(cases);
}

}  // namespace
}  // namespace ui
