/*
 * Turns an accessibility tree into text by walking it depth first from each root, adding every
 * node's line to one shared string. A line is put together in a fixed order, and a property that
 * isn't set leaves nothing behind. Names, value texts and descriptions go through quoted_text(),
 * which keeps their line breaks from splitting a node's line.
 */
#include "ui/accessibility/text_dump.hpp"

#include <fmt/format.h>

namespace ui {

namespace {

// Numbers as people write them: no trailing zeros.
std::string number(double value) {
    // Keeps six significant digits: 40.0 gives "40" and 24.5 gives "24.5", but 1234567 gives
    // "1.23457e+06".
    return fmt::format("{:g}", value);
}

}  // namespace

std::string quoted_text(std::string_view text) {
    std::string out = "\"";
    // Works byte by byte; the bytes of a multi-byte UTF-8 character match no case and pass through
    // unchanged.
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    out += '"';
    return out;
}

namespace {

// The index must be one of the tree's nodes. The depth sets only the indentation.
void dump(const AccessibilityTree& tree, std::size_t index, int depth, std::string& out) {
    const AccessibilityNode& node = tree.node(index);
    const AccessibilityProperties& p = node.properties;
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += accessibility_role_name(p.role);
    if (p.name) {
        out += " " + quoted_text(*p.name);
    }
    if (node.focused) {
        out += " focused";
    }
    if (p.disabled) {
        out += " disabled";
    }
    if (p.selected) {
        out += " selected";
    }
    // Unset means the element can't be expanded, so it prints nothing, unlike false, which prints
    // "collapsed".
    if (p.expanded) {
        out += *p.expanded ? " expanded" : " collapsed";
    }
    if (p.toggled) {
        out += *p.toggled == Toggled::True    ? " checked"
               : *p.toggled == Toggled::Mixed ? " mixed"
                                              : " unchecked";
    }
    if (p.invalid) {
        out += " invalid";
    }
    if (p.required) {
        out += " required";
    }
    // The text wins over the number: with "40%" and 40 both set, only the text is written, without
    // the range.
    if (p.value_text) {
        out += " value=" + quoted_text(*p.value_text);
    } else if (p.value) {
        out += " value=" + number(*p.value);
        // A range with one end missing is left out.
        if (p.min_value && p.max_value) {
            out += fmt::format(" of {}..{}", number(*p.min_value), number(*p.max_value));
        }
    }
    if (p.position_in_set && p.set_size) {
        out += fmt::format(" {} of {}", *p.position_in_set, *p.set_size);
    }
    if (p.live != LiveSetting::Off) {
        out += p.live == LiveSetting::Polite ? " live=polite" : " live=assertive";
        // Atomic is written only for a live node.
        if (p.atomic) {
            out += " atomic";
        }
    }
    if (p.description) {
        out += " description=" + quoted_text(*p.description);
    }
    out += fmt::format(" ({},{} {}x{})\n", number(node.bounds.origin.x), number(node.bounds.origin.y),
                       number(node.bounds.size.width), number(node.bounds.size.height));
    // The children follow their parent's finished line, one level deeper.
    for (std::size_t child : node.children) {
        dump(tree, child, depth + 1, out);
    }
}

}  // namespace

std::string accessibility_text_dump(const AccessibilityTree& tree) {
    std::string out;
    for (std::size_t root : tree.roots()) {
        dump(tree, root, 0, out);
    }
    return out;
}

}  // namespace ui
