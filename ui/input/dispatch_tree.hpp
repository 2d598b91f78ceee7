#pragma once

// The dispatch tree of one frame: a node for each element that declares a key context, tracks a
// focus handle or listens to keys or actions, parented to the nearest enclosing such element (for
// deferred content: to the element that declared it). Key events and actions travel along the path
// from the root node to the focused element's node.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "ui/actions/action.hpp"
#include "ui/actions/key_context.hpp"
#include "ui/input/dispatch_phase.hpp"
#include "ui/input/focus.hpp"
#include "ui/input/input_event.hpp"

namespace ui {

class App;
class Window;

using KeyListener =
    std::function<void(const PlatformInput& event, DispatchPhase phase, Window& window, App& app)>;
using ActionListener = std::function<void(const Action& action, Window& window, App& app)>;

struct DispatchNode {
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::size_t parent = kNone;
    std::optional<KeyContext> context;
    std::optional<FocusId> focus;
    struct Key {
        std::size_t kind;  // the PlatformInput alternative it listens to
        KeyListener listener;
    };
    struct ActionEntry {
        ActionTypeId type;
        DispatchPhase phase;
        ActionListener listener;
    };
    std::vector<Key> key_listeners;
    std::vector<ActionEntry> action_listeners;
};

class DispatchTree {
  public:
    // Empties the tree and makes its root node (no context), which is current.
    void clear();
    // A node under the current one, which becomes current until pop().
    std::size_t push(std::optional<KeyContext> context, std::optional<FocusId> focus);
    void pop();
    std::size_t current() const { return stack_.back(); }
    // For deferred content: continue under `node` (the declaring element's), then restore.
    const std::vector<std::size_t>& stack() const { return stack_; }
    void set_stack(std::vector<std::size_t> stack) { stack_ = std::move(stack); }

    DispatchNode& node(std::size_t index) { return nodes_[index]; }
    const DispatchNode& node(std::size_t index) const { return nodes_[index]; }
    std::size_t size() const { return size_; }

    // The node that tracks `focus` (the first, if several do), if the frame painted one.
    std::optional<std::size_t> node_for(FocusId focus) const;
    // Whether `ancestor` tracks `node`'s focus or that of a node it lies in.
    bool focus_path_contains(std::size_t node, FocusId ancestor) const;
    // From the root to `node`.
    std::vector<std::size_t> path_to(std::size_t node) const;
    // The path to the focused node, or the root alone when nothing (painted) is focused.
    std::vector<std::size_t> focus_path(std::optional<FocusId> focused) const;
    // The same into `path`, whose storage is reused from frame to frame.
    void focus_path(std::optional<FocusId> focused, std::vector<std::size_t>& path) const;
    // The key contexts along a path, root first.
    std::vector<KeyContext> context_chain(const std::vector<std::size_t>& path) const;
    // The focus ids along a path, root first.
    std::vector<FocusId> focus_ids(const std::vector<std::size_t>& path) const;
    void focus_ids(const std::vector<std::size_t>& path, std::vector<FocusId>& ids) const;

  private:
    // The first size_ are this frame's; the rest are emptied nodes kept with their lists' storage,
    // so that a frame like the last one allocates none for its listeners.
    std::vector<DispatchNode> nodes_;
    std::size_t size_ = 0;
    std::vector<std::size_t> stack_;
    // (focus id, node) sorted, made by the first node_for after the tree changed.
    mutable std::vector<std::pair<FocusId, std::size_t>> focus_nodes_;
    mutable bool focus_nodes_ready_ = false;
};

}  // namespace ui
