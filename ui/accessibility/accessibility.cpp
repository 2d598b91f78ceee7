/*
 * Stores the tree as one flat vector in which nodes refer to each other by index, with a stack of
 * the nodes still open. push() adds a node under the top of the stack and pop() closes it, so a
 * parent comes before its children and siblings keep the order they were added in. The queries
 * scan that vector; the pointers they return hold only until the next push() or clear().
 */
#include "ui/accessibility/accessibility.hpp"

#include <array>

#include "ui/core/contract.hpp"

namespace ui {

namespace {
// Indexed by the role's value, so the order must be the enum's: CheckBox is 8 and finds "check
// box".
constexpr std::array<std::string_view, static_cast<std::size_t>(AccessibilityRole::Count)> kRoleNames = {
    "generic",     "application", "window",    "group",        "region",      "dialog",
    "button",      "link",        "check box", "radio button", "radio group", "text input",
    "static text", "image",       "heading",   "list",         "list item",   "progress indicator",
    "status",      "alert",       "title bar",
};
static_assert(kRoleNames.size() == static_cast<std::size_t>(AccessibilityRole::Count));
}  // namespace

std::string_view accessibility_role_name(AccessibilityRole role) {
    // The role must be below Count, as nothing checks the index.
    return kRoleNames[static_cast<std::size_t>(role)];
}

void AccessibilityTree::clear() {
    nodes_.clear();
    // Indices left on the stack would refer to nodes that are gone.
    stack_.clear();
}

std::size_t AccessibilityTree::push(AccessibilityProperties properties, Bounds bounds) {
    AccessibilityNode node;
    node.properties = std::move(properties);
    node.bounds = bounds;
    if (!stack_.empty()) {
        node.parent = stack_.back();
    }
    const std::size_t index = nodes_.size();
    nodes_.push_back(std::move(node));
    // Goes through indices because push_back() may have moved the nodes in memory.
    if (nodes_[index].parent) {
        nodes_[*nodes_[index].parent].children.push_back(index);
    }
    stack_.push_back(index);
    return index;
}

void AccessibilityTree::pop() {
    // pop_back() on an empty vector is undefined behaviour.
    expect(!stack_.empty(), "an accessibility node was popped that was never pushed");
    stack_.pop_back();
}

std::optional<std::size_t> AccessibilityTree::current() const {
    if (stack_.empty()) {
        return std::nullopt;
    }
    return stack_.back();
}

std::vector<std::size_t> AccessibilityTree::roots() const {
    std::vector<std::size_t> roots;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        if (!nodes_[i].parent) {
            roots.push_back(i);
        }
    }
    return roots;
}

const AccessibilityNode* AccessibilityTree::find(AccessibilityRole role,
                                                 std::optional<std::string_view> name) const {
    for (const AccessibilityNode& node : nodes_) {
        // A node without a name never matches a given one, not even an empty one.
        if (node.properties.role == role && (!name || node.properties.name == *name)) {
            return &node;
        }
    }
    return nullptr;
}

std::vector<const AccessibilityNode*> AccessibilityTree::find_all(AccessibilityRole role) const {
    std::vector<const AccessibilityNode*> found;
    for (const AccessibilityNode& node : nodes_) {
        if (node.properties.role == role) {
            found.push_back(&node);
        }
    }
    return found;
}

std::vector<const AccessibilityNode*> AccessibilityTree::children(const AccessibilityNode& node) const {
    std::vector<const AccessibilityNode*> result;
    for (const std::size_t child : node.children) {
        result.push_back(&nodes_[child]);
    }
    return result;
}

}  // namespace ui
