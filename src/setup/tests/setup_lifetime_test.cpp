// A job outlives what observes it: the window closing, the pump's handle dropped from inside the
// pump's own update, a second start while one works. The job's first look at the folder (the in-use
// test) is held at a gate, so the test decides what happens while it works.

#include <gtest/gtest.h>

#include "src/setup/tests/setup_fixture.hpp"

namespace kavrel::setup::testing {
namespace {

void install_clicked(SetupState& s, ui::Window& w, ui::Context<SetupState>& cx) {
    s.install_clicked(w, cx);
}

// The last file the install writes, "Uninstall.exe" and the registry entry: the whole job.
void expect_installed(const fs::path& folder) {
    EXPECT_EQ(read_text(folder / "docs" / "guide.txt"), std::string(500, 'g'));
    EXPECT_TRUE(fs::exists(folder / "Uninstall.exe"));
    EXPECT_TRUE(fs::exists(bundle::HostSystem::registry_file("notes", Scope::PerUser)));
}

TEST_F(SetupTest, ClosingTheWindowMidJobLetsTheJobFinish) {
    open(install_mode());
    system->gate.close();
    act(install_clicked);
    ASSERT_TRUE(system->gate.wait_for_arrival());
    EXPECT_EQ(running_job_count(), 1u);

    act([](SetupState& s, ui::Window& w, ui::Context<SetupState>& cx) { s.close_window(w, cx); });
    EXPECT_FALSE(window_is_open());
    EXPECT_FALSE(weak.is_alive());  // the Setup went with the window, and its pump with it
    EXPECT_FALSE(fs::exists(user_folder() / "docs"));

    system->gate.open();
    ASSERT_TRUE(wait_for_running_jobs(kDeadline));
    h->platform.run_until_parked();
    expect_installed(user_folder());
    EXPECT_EQ(h->app.foreground_executor().live_tasks(), 0u);
}

TEST_F(SetupTest, ClosingTheWindowBeforeTheRunnerStartedStillRunsTheJob) {
    // Every worker of the background executor is busy, so the runner waits in the queue.
    Gate workers;
    workers.close();
    const auto threads = static_cast<int>(h->app.background_executor().thread_count());
    std::vector<ui::Task<void>> busy;
    for (int i = 0; i < threads; ++i) {
        busy.push_back(h->app.background_spawn([&workers]() -> ui::Task<void> {
            workers.pass();
            co_return;
        }));
    }
    ASSERT_TRUE(workers.wait_for_arrival(threads));
    open(install_mode());
    act(install_clicked);
    act([](SetupState& s, ui::Window& w, ui::Context<SetupState>& cx) { s.close_window(w, cx); });
    EXPECT_FALSE(weak.is_alive());
    while (h->app.foreground_executor().run_pending()) {  // the cancelled pump's frame goes
    }
    EXPECT_EQ(h->app.foreground_executor().live_tasks(), 0u);
    EXPECT_EQ(running_job_count(), 1u);

    workers.open();
    ASSERT_TRUE(wait_for_running_jobs(kDeadline));
    h->platform.run_until_parked();
    expect_installed(user_folder());
}

TEST_F(SetupTest, DroppingThePumpFromInsideItsOwnUpdateIsSafeAndTheJobStillEnds) {
    open(install_mode());
    system->gate.close();
    act(install_clicked);
    // At the pump's first message, from inside the update it makes, its own handle is dropped.
    const ui::Entity<SetupState> entity = *weak.upgrade();
    bool dropped = false;
    auto dropper = h->app.observe(entity, [&](ui::Entity<SetupState> observed, ui::App& a) {
        if (!dropped) {
            dropped = true;
            observed.update(a, [](SetupState& s, ui::Context<SetupState>&) { s.task.reset(); });
        }
    });
    ASSERT_TRUE(system->gate.wait_for_arrival());  // "Getting ready" was sent before
    while (h->app.foreground_executor().run_pending()) {
    }
    EXPECT_TRUE(dropped);
    EXPECT_FALSE(state().task.has_value());
    EXPECT_EQ(h->app.foreground_executor().live_tasks(), 0u) << "the cancelled pump is gone";

    system->gate.open();
    settle();
    expect_installed(user_folder());
    // Nothing applied the rest: the pump had ended.
    EXPECT_EQ(seen.back(), (Seen{Screen::Working, 0.0f, 0}));
}

TEST_F(SetupTest, AStartWhileAJobWorksIsIgnored) {
    open(install_mode());
    system->gate.close();
    act(install_clicked);
    ASSERT_TRUE(system->gate.wait_for_arrival());
    const std::size_t before = seen.size();
    act([](SetupState& s, ui::Window& w, ui::Context<SetupState>& cx) {
        s.install_clicked(w, cx);
        s.start_setup(w, cx);
    });
    EXPECT_EQ(seen.size(), before);  // not even a redraw
    EXPECT_EQ(running_job_count(), 1u);
    EXPECT_TRUE(state().task.has_value());

    system->gate.open();
    settle();
    EXPECT_EQ(state().screen, Screen::Done);
    EXPECT_EQ(system->entries_written, 1);
}

TEST_F(SetupTest, AStartThatIsNotPossibleChangesNothing) {
    using Handler = void (SetupState::*)(ui::Window&, ui::Context<SetupState>&);
    struct Case {
        const char* name;
        LaunchMode mode;
        Handler start;
    };
    const Case cases[] = {
        {"uninstall in the installer", install_mode(), &SetupState::uninstall_clicked},
        {"install in the uninstaller", uninstall_mode(user_folder()), &SetupState::install_clicked},
        {"install without a bundle", LaunchMode::Empty{}, &SetupState::install_clicked},
        {"uninstall without a bundle", LaunchMode::Empty{}, &SetupState::uninstall_clicked},
        {"retry without a bundle", LaunchMode::Empty{}, &SetupState::start_setup},
        {"retry with an unusable file", LaunchMode::Unusable{"the setup file is damaged"},
         &SetupState::start_setup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.mode);
        seen.clear();
        act([&](SetupState& s, ui::Window& w, ui::Context<SetupState>& cx) { (s.*c.start)(w, cx); });
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(state().screen, Screen::Ready);
        EXPECT_FALSE(state().task.has_value());
        EXPECT_EQ(running_job_count(), 0u);
    }
}

}  // namespace
}  // namespace kavrel::setup::testing
