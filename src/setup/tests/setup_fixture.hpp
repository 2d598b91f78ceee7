#pragma once

// What the Setup's tests start from: an App on the headless platform with its manual clock, the
// host's Windows-shaped world under a scratch root, a small app's bundle, and a window whose root
// view holds the Setup, as the setup window will.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kavrel-bundle/src/core/paths.hpp"
#include "kavrel-bundle/src/format/archive.hpp"
#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "kavrel-bundle/src/system/host_system.hpp"
#include "src/setup/running_jobs.hpp"
#include "src/setup/setup.hpp"
#include "src/tests/recorded_digest.hpp"
#include "src/tests/scratch_folder.hpp"
#include "ui/testing/headless_app.hpp"

namespace kavrel::setup::testing {

namespace fs = std::filesystem;
using bundle::Scope;
// GoogleTest's fixtures have a member named Setup.
using SetupState = kavrel::setup::Setup;
using kavrel::testing::read_text;
using kavrel::testing::ScratchFolder;
using kavrel::testing::write_text;

inline constexpr auto kDeadline = std::chrono::seconds(60);

// Holds callers of one operation until the test lets them through; tells the test when one arrived.
class Gate {
  public:
    void close() {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    void open() {
        const std::lock_guard lock(mutex_);
        closed_ = false;
        changed_.notify_all();
    }
    // Any thread: waits while the gate is closed.
    void pass() {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !closed_; });
    }
    // True once `count` callers have arrived, false when the deadline passed first.
    bool wait_for_arrival(int count = 1) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kDeadline, [&] { return arrived_ >= count; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    bool closed_ = false;
};

// The host's world, with what a test needs to decide or watch: whether the user is an
// administrator, whether a scope has a programs folder, whether the app's program is open, and a
// gate in front of the in-use test (the install's and the uninstall's first look at the folder).
class TestHost final : public bundle::SystemInterface {
  public:
    std::optional<fs::path> programs_dir(Scope scope) const override {
        if (!(bundle::is_per_machine(scope) ? machine_programs : user_programs)) {
            return std::nullopt;
        }
        return host_.programs_dir(scope);
    }
    std::optional<fs::path> start_menu_dir(Scope scope) const override { return host_.start_menu_dir(scope); }
    std::optional<fs::path> desktop_dir(Scope scope) const override { return host_.desktop_dir(scope); }
    std::optional<fs::path> app_data_dir(bundle::AppDataFolder folder) const override {
        return host_.app_data_dir(folder);
    }
    std::expected<fs::path, bundle::SystemError> temp_dir() const override { return host_.temp_dir(); }
    std::expected<void, bundle::SystemError> create_shortcut(const fs::path& shortcut, const fs::path& target,
                                                             std::string_view description) const override {
        return host_.create_shortcut(shortcut, target, description);
    }
    std::expected<void, bundle::SystemError> write_uninstall_entry(
        const bundle::UninstallEntry& entry) const override {
        ++entries_written;
        return host_.write_uninstall_entry(entry);
    }
    std::expected<void, bundle::SystemError> delete_uninstall_entry(std::string_view id,
                                                                    Scope scope) const override {
        return host_.delete_uninstall_entry(id, scope);
    }
    std::optional<bundle::UninstallEntry> read_uninstall_entry_in(std::string_view id,
                                                                  Scope scope) const override {
        // One lookup of the entry, the user's root and everyone's together.
        if (!bundle::is_per_machine(scope)) {
            ++entries_read;
        }
        return host_.read_uninstall_entry_in(id, scope);
    }
    bool is_file_in_use(const fs::path& path) const override {
        gate.pass();
        return app_open.load() || host_.is_file_in_use(path);
    }
    bool is_admin() const override {
        ++admin_asked;
        return admin.load();
    }
    std::expected<std::uint32_t, bundle::SystemError> run_elevated(
        const fs::path& program, const std::vector<std::string>& arguments) const override {
        ++elevations;
        return host_.run_elevated(program, arguments);
    }

    std::atomic<bool> admin = false;
    std::atomic<bool> app_open = false;
    bool user_programs = true;
    bool machine_programs = true;
    mutable Gate gate;
    mutable std::atomic<int> admin_asked = 0;
    mutable std::atomic<int> elevations = 0;
    mutable std::atomic<int> entries_written = 0;
    mutable std::atomic<int> entries_read = 0;

  private:
    bundle::HostSystem host_;
};

// The window's root view while the setup window's own view is not there: it holds the Setup, so
// closing the window releases it.
struct SetupHolder {
    ui::Entity<SetupState> setup;
    ui::AnyElement render(ui::Window&, ui::Context<SetupHolder>&) { return {}; }
};

// What the Setup showed after each change, in order.
struct Seen {
    Screen screen = Screen::Ready;
    float progress = 0;
    std::uint8_t step = kNoStep;
    bool operator==(const Seen&) const = default;
};

inline void PrintTo(const Seen& seen, std::ostream* out) {
    *out << "{screen " << static_cast<int>(seen.screen) << ", progress " << seen.progress << ", step "
         << static_cast<int>(seen.step) << "}";
}

class SetupTest : public ::testing::Test {
  protected:
    SetupTest() {
        for (const fs::path& folder : {root, temp}) {
            fs::create_directories(folder);
        }
        ::setenv("KAVREL_HOST_ROOT", root.c_str(), 1);
        ::setenv("TMPDIR", temp.c_str(), 1);  // where the report files go
        ::unsetenv("KAVREL_HOST_ADMIN");
        ::unsetenv("KAVREL_HOST_ELEVATION");
    }
    ~SetupTest() override {
        observation.end();
        setup_entity = {};
        // The App ends its tasks and threads before the world goes.
        h.reset();
        for (const char* name : {"KAVREL_HOST_ROOT", "TMPDIR", "KAVREL_HOST_ELEVATION"}) {
            ::unsetenv(name);
        }
    }

    static std::shared_ptr<const bundle::Bundle> make_bundle() {
        bundle::Bundle made;
        made.manifest.id = "notes";
        made.manifest.name = "Notes";
        made.manifest.version = "1.0.0";
        made.manifest.exe = "bin/notes.exe";
        made.manifest.data = {"roaming/Notes"};
        made.manifest.shortcuts.desktop = bundle::Choice::No;
        made.files = {{"bin/notes.exe", bundle::Bytes(3000, 'n')},
                      {"readme.txt", bundle::Bytes(1000, 'r')},
                      {"docs/guide.txt", bundle::Bytes(500, 'g')}};
        return std::make_shared<const bundle::Bundle>(std::move(made));
    }

    LaunchMode install_mode() const { return LaunchMode::Install{.bundle = app, .program = program}; }
    LaunchMode uninstall_mode(const fs::path& folder) const {
        return LaunchMode::Uninstall{
            .folder = folder,
            .bundle = std::make_shared<const bundle::Bundle>(bundle::uninstaller_bundle(*app))};
    }

    // The built program with the app's bundle appended: the setup file whose elevated child the
    // jobs start. The child reads only its own file, so the bundle must be in it. Made once, since
    // the program is large.
    static const fs::path& setup_file() {
        static const ScratchFolder shared;
        static const fs::path file = [] {
            const fs::path path = shared / "notes-setup.exe";
            const auto built = bundle::fsops::read_file(KAVREL_TEST_PROGRAM);
            EXPECT_TRUE(built.has_value());
            const bundle::Bytes packed =
                bundle::write_bundle(built.value_or(bundle::Bytes()), *make_bundle());
            write_text(path, std::string(packed.begin(), packed.end()));
            fs::permissions(path, fs::perms::owner_exec, fs::perm_options::add);
            return path;
        }();
        return file;
    }

    // The setup file's digest, as start-up records it.
    static bundle::Sha256Digest setup_file_digest() {
        const auto bytes = bundle::fsops::read_file(setup_file());
        return bytes ? bundle_file_digest(*bytes).value_or(bundle::Sha256Digest{}) : bundle::Sha256Digest{};
    }

    // Opens the window with a new Setup for the mode; its elevated jobs run the setup file.
    void open(LaunchMode mode) {
        auto opened = h->app.open_window({}, [&](ui::Window&, ui::App& a) {
            SetupState state(std::move(mode), system);
            state.own_program = [] { return std::expected<fs::path, bundle::SystemError>(setup_file()); };
            setup_entity = a.new_entity(std::move(state));
            weak = setup_entity.downgrade();
            return a.new_entity(SetupHolder{setup_entity});
        });
        ASSERT_TRUE(opened.has_value());
        window = *opened;
        observation = h->app.observe(setup_entity, [this](ui::Entity<SetupState> entity, ui::App& a) {
            const SetupState& state = entity.read(a);
            seen.push_back({state.screen, state.progress, state.step});
        });
        setup_entity = {};  // the window holds it from now on
    }

    // Runs `f(Setup&, Window&, Context<Setup>&)` as the window's handlers run: inside an update.
    template <class F>
    void act(F f) {
        auto done =
            window.update(h->app, [&](SetupHolder& holder, ui::Window& w, ui::Context<SetupHolder>& cx) {
                holder.setup.update(
                    cx, [&](SetupState& state, ui::Context<SetupState>& scx) { f(state, w, scx); });
            });
        ASSERT_TRUE(done.has_value()) << "the window has closed";
    }

    const SetupState& state() {
        auto root_view = window.root_view(h->app);
        EXPECT_TRUE(root_view.has_value()) << "the window has closed";
        return root_view->read(h->app).setup.read(h->app);
    }

    // Lets the running job end (waiting for it, with a deadline) and the window take in the rest.
    void settle() {
        ASSERT_TRUE(wait_for_running_jobs(kDeadline)) << "a job is still running";
        h->platform.run_until_parked();
    }

    bool window_is_open() const { return h->app.find_window(window.window_id()) != nullptr; }

    fs::path user_folder() const { return root / "programs" / "user" / "Notes"; }
    fs::path machine_folder() const { return root / "programs" / "machine" / "Notes"; }
    fs::path roaming_data() const { return root / "appdata" / "roaming" / "Notes"; }

    ScratchFolder scratch;
    fs::path root = scratch / "world";
    fs::path temp = scratch / "temp";
    kavrel::testing::RecordedDigest digest{setup_file_digest()};
    std::shared_ptr<const bundle::Bundle> app = make_bundle();
    bundle::SharedBytes program = bundle::Bytes{'p', 'r', 'o', 'g', 'r', 'a', 'm'};
    std::shared_ptr<TestHost> system = std::make_shared<TestHost>();
    std::unique_ptr<ui::testing::HeadlessApp> h = std::make_unique<ui::testing::HeadlessApp>();
    ui::WindowHandle<SetupHolder> window;
    ui::Entity<SetupState> setup_entity;
    ui::WeakEntity<SetupState> weak;
    ui::Subscription observation;
    std::vector<Seen> seen;
};

}  // namespace kavrel::setup::testing
