#pragma once

// The accessibility tree: a node for each element that declares one, built every frame with the
// element's bounds, parented to the nearest enclosing element that has one. It is what an operating
// system's assistive-technology bridge reads, and what tests query.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/geometry.hpp"

namespace ui {

class GlobalElementId;

enum class AccessibilityRole : std::uint8_t {
    Generic,
    Application,
    Window,
    Group,
    Region,
    Dialog,
    Button,
    Link,
    CheckBox,
    RadioButton,
    RadioGroup,
    TextInput,
    StaticText,
    Image,
    Heading,
    List,
    ListItem,
    ProgressIndicator,
    Status,
    Alert,
    TitleBar,
    Count,
};

std::string_view accessibility_role_name(AccessibilityRole role);

enum class Toggled : std::uint8_t { False, True, Mixed };
enum class LiveSetting : std::uint8_t { Off, Polite, Assertive };

// What an element says about itself.
struct AccessibilityProperties {
    AccessibilityRole role = AccessibilityRole::Generic;
    std::optional<std::string> name;
    std::optional<std::string> description;
    bool disabled = false;
    bool selected = false;
    std::optional<bool> expanded;
    std::optional<Toggled> toggled;
    bool invalid = false;
    bool required = false;
    std::optional<double> value;
    std::optional<double> min_value;
    std::optional<double> max_value;
    std::optional<std::string> value_text;
    std::optional<std::size_t> position_in_set;  // 1-based
    std::optional<std::size_t> set_size;
    std::optional<std::string> href;
    LiveSetting live = LiveSetting::Off;
    bool atomic = false;
    bool operator==(const AccessibilityProperties&) const = default;
};

struct AccessibilityNode {
    AccessibilityProperties properties;
    Bounds bounds;  // window coordinates
    bool focused = false;
    // The element that declared the node (none when it has no id), and its focus id when Tab
    // reaches it: what a bridge identifies the node by across frames and focuses it through.
    std::shared_ptr<const GlobalElementId> element;
    std::optional<std::uint64_t> tab_stop;
    std::optional<std::size_t> parent;
    std::vector<std::size_t> children;
};

class AccessibilityTree {
  public:
    void clear();
    // During prepaint: a node under the current one, which becomes current until pop().
    std::size_t push(AccessibilityProperties properties, Bounds bounds);
    void pop();
    // For deferred content: the node it declares under, and back.
    std::optional<std::size_t> current() const;
    void set_current(std::optional<std::size_t> node) {
        stack_.clear();
        if (node)
            stack_.push_back(*node);
    }
    void mark_focused(std::size_t node) { nodes_[node].focused = true; }
    void set_element(std::size_t node, std::shared_ptr<const GlobalElementId> element,
                     std::optional<std::uint64_t> tab_stop) {
        nodes_[node].element = std::move(element);
        nodes_[node].tab_stop = tab_stop;
    }

    const std::vector<AccessibilityNode>& nodes() const { return nodes_; }
    // The nodes without a parent, in the order added.
    std::vector<std::size_t> roots() const;
    const AccessibilityNode& node(std::size_t index) const { return nodes_[index]; }
    // The first node (in the order added) with the role, and the name when given.
    const AccessibilityNode* find(AccessibilityRole role,
                                  std::optional<std::string_view> name = std::nullopt) const;
    std::vector<const AccessibilityNode*> find_all(AccessibilityRole role) const;
    std::vector<const AccessibilityNode*> children(const AccessibilityNode& node) const;

  private:
    std::vector<AccessibilityNode> nodes_;
    std::vector<std::size_t> stack_;
};

}  // namespace ui
