/*
 * Holds one frame's tree of dispatch nodes in a flat array, each node pointing to its parent by
 * index. clear() starts a frame with the root alone, and push and pop then nest nodes through a
 * stack of the open ones. Lookups go from a focus id to its node, up the parents, and back as a
 * path from the root, from which contexts and focus ids are gathered.
 */
#include "ui/input/dispatch_tree.hpp"

#include <algorithm>

#include "ui/core/contract.hpp"

namespace ui {

// Nodes are blanked and kept for reuse rather than destroyed. Those from size_ on are therefore
// always blank, which push relies on: it sets parent, context and focus but leaves the listener
// lists alone.
void DispatchTree::clear() {
    for (std::size_t i = 0; i < size_; ++i) {
        DispatchNode& node = nodes_[i];
        node.parent = DispatchNode::kNone;
        node.context.reset();
        node.focus.reset();
        node.key_listeners.clear();
        node.action_listeners.clear();
    }
    if (nodes_.empty()) {
        nodes_.emplace_back();
    }
    size_ = 1;
    stack_.clear();
    stack_.push_back(0);
    focus_nodes_.clear();
    focus_nodes_ready_ = false;
}

std::size_t DispatchTree::push(std::optional<KeyContext> context, std::optional<FocusId> focus) {
    expect(!stack_.empty(), "a dispatch node was pushed outside a frame");
    if (size_ == nodes_.size()) {
        nodes_.emplace_back();
    }
    const std::size_t index = size_++;
    DispatchNode& node = nodes_[index];
    // The parent was pushed earlier and so has a smaller index, which is why every walk up the
    // parents ends at the root.
    node.parent = stack_.back();
    node.context = std::move(context);
    node.focus = focus;
    if (focus) {
        focus_nodes_ready_ = false;
    }
    stack_.push_back(index);
    return index;
}

void DispatchTree::pop() {
    // The root stays on the stack, so push always finds a parent. A popped node remains in the
    // tree; it only stops taking children.
    expect(stack_.size() > 1, "a dispatch node was popped that was never pushed");
    stack_.pop_back();
}

// Though const, this rebuilds the sorted table of focus ids on the first call after a clear or
// after a push that carried a focus id.
std::optional<std::size_t> DispatchTree::node_for(FocusId focus) const {
    if (!focus_nodes_ready_) {
        focus_nodes_.clear();
        for (std::size_t i = 0; i < size_; ++i) {
            if (nodes_[i].focus) {
                focus_nodes_.emplace_back(*nodes_[i].focus, i);
            }
        }
        // Sorting by id and then index makes the earliest pushed node win when an id occurs twice:
        // (7,3), (5,1), (7,2) become (5,1), (7,2), (7,3), and a search for 7 gives node 2.
        std::sort(focus_nodes_.begin(), focus_nodes_.end(), [](const auto& a, const auto& b) {
            return std::pair(a.first.value, a.second) < std::pair(b.first.value, b.second);
        });
        focus_nodes_ready_ = true;
    }
    const auto found =
        std::lower_bound(focus_nodes_.begin(), focus_nodes_.end(), focus.value,
                         [](const auto& entry, std::uint64_t id) { return entry.first.value < id; });
    if (found == focus_nodes_.end() || found->first != focus) {
        return std::nullopt;
    }
    return found->second;
}

// The walk starts at the node itself, so a node counts as its own ancestor.
bool DispatchTree::focus_path_contains(std::size_t node, FocusId ancestor) const {
    for (std::size_t at = node; at != DispatchNode::kNone; at = nodes_[at].parent) {
        if (nodes_[at].focus == ancestor) {
            return true;
        }
    }
    return false;
}

std::vector<std::size_t> DispatchTree::path_to(std::size_t node) const {
    std::vector<std::size_t> path;
    for (std::size_t at = node; at != DispatchNode::kNone; at = nodes_[at].parent) {
        path.push_back(at);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

std::vector<std::size_t> DispatchTree::focus_path(std::optional<FocusId> focused) const {
    std::vector<std::size_t> path;
    focus_path(focused, path);
    return path;
}

// Reuses the caller's vector. Before the first clear() the path is empty; with no focus, or an id
// that is not in the tree, it is the root alone. A node 3 under node 1 is collected as 3, 1, 0 and
// turned into 0, 1, 3.
void DispatchTree::focus_path(std::optional<FocusId> focused, std::vector<std::size_t>& path) const {
    path.clear();
    if (size_ == 0) {
        return;
    }
    const std::optional<std::size_t> node = focused ? node_for(*focused) : std::nullopt;
    if (!node) {
        path.push_back(0);
        return;
    }
    for (std::size_t at = *node; at != DispatchNode::kNone; at = nodes_[at].parent) {
        path.push_back(at);
    }
    std::reverse(path.begin(), path.end());
}

// Nodes with no context or an empty one are skipped, so positions in the chain do not match
// positions in the path.
std::vector<KeyContext> DispatchTree::context_chain(const std::vector<std::size_t>& path) const {
    std::vector<KeyContext> chain;
    for (const std::size_t node : path) {
        if (nodes_[node].context && !nodes_[node].context->empty()) {
            chain.push_back(*nodes_[node].context);
        }
    }
    return chain;
}

std::vector<FocusId> DispatchTree::focus_ids(const std::vector<std::size_t>& path) const {
    std::vector<FocusId> ids;
    focus_ids(path, ids);
    return ids;
}

void DispatchTree::focus_ids(const std::vector<std::size_t>& path, std::vector<FocusId>& ids) const {
    ids.clear();
    for (const std::size_t node : path) {
        if (nodes_[node].focus) {
            ids.push_back(*nodes_[node].focus);
        }
    }
}

}  // namespace ui
