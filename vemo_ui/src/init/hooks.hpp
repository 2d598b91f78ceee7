#pragma once

// Two entry points that library initialisation publishes for code outside the components: announce
// a text to assistive technology, and ask the user to confirm leaving a page. No component reads
// them; each is an application-wide global holding a shared callback.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/runtime/app.hpp"
#include "ui/tasks/task.hpp"

namespace vemo_ui::init {

// Announces the text politely.
struct AnnounceHook {
    using Callback = std::function<void(std::string_view text, ui::App& app)>;
    std::shared_ptr<const Callback> callback;
};

// Asks "Leave this page?" (with the description under it) and answers true for "Leave", false for
// "Stay" or a dismissed dialog.
struct LeaveConfirmHook {
    using Callback = std::function<ui::Task<bool>(std::optional<std::string> description, ui::App& app)>;
    std::shared_ptr<const Callback> callback;
};

// Installs AnnounceHook, then LeaveConfirmHook, each a new callback replacing any earlier one.
void install_hooks(ui::App& app);

}  // namespace vemo_ui::init
