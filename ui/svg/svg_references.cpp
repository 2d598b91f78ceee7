/*
 * Rewrites an SVG document's text in two passes, working on offsets into the text and building no
 * tree. The first pass lists the tags in document order, finds where each element ends and indexes
 * the ids. The second copies the text to a new string and rewrites only the tags that need it,
 * calling itself on an element's own range for each use that copies it, so references inside a
 * copy are resolved the same way. Broken markup and references that lead nowhere are no errors.
 * Only the limits on copies and on added text fail, and that failure passes up through every
 * nested call.
 */
#include "ui/svg/svg_references.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace ui::svg_detail {

namespace {

struct Attribute {
    // Both views point into the document's text. The value excludes its quotes, and entities in it
    // are left undecoded.
    std::string_view name;
    std::string_view value;
};

struct Tag {
    std::size_t start = 0;  // at '<'
    std::size_t end = 0;    // past '>'
    std::string_view name;
    bool closing = false;
    bool self_closing = false;
    // An element that is never closed keeps the end of its own tag here, so a copy of it holds
    // that tag alone.
    std::size_t element_end = 0;  // past the matching close tag (or this tag's end)
};

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A colon counts as part of a name, so xlink:href is read as one name.
bool is_name_char(char c) {
    return c != '\0' && !is_space(c) && c != '>' && c != '/' && c != '=' && c != '<';
}

// The attributes of a start tag's text (from '<' to '>').
std::vector<Attribute> attributes_of(std::string_view tag) {
    std::vector<Attribute> attributes;
    // Starts past the '<' and skips the tag's name. Only start tags come here, so no '/' precedes
    // the name.
    std::size_t at = 1;
    while (at < tag.size() && is_name_char(tag[at])) {
        ++at;
    }
    while (at < tag.size()) {
        while (at < tag.size() && (is_space(tag[at]) || tag[at] == '/')) {
            ++at;
        }
        const std::size_t name_start = at;
        while (at < tag.size() && is_name_char(tag[at])) {
            ++at;
        }
        // The closing '>' is no name character, so a complete tag ends the loop here.
        if (at == name_start) {
            break;
        }
        const std::string_view name = tag.substr(name_start, at - name_start);
        while (at < tag.size() && is_space(tag[at])) {
            ++at;
        }
        // A name without a value is skipped, but an unquoted value ends the reading with what was
        // found so far: <use x='1' flag y=2> gives x alone.
        if (at >= tag.size() || tag[at] != '=') {
            continue;
        }
        ++at;
        while (at < tag.size() && is_space(tag[at])) {
            ++at;
        }
        if (at >= tag.size() || (tag[at] != '"' && tag[at] != '\'')) {
            break;
        }
        const std::size_t close = tag.find(tag[at], at + 1);
        if (close == std::string_view::npos) {
            break;
        }
        attributes.push_back({name, tag.substr(at + 1, close - at - 1)});
        at = close + 1;
    }
    return attributes;
}

std::optional<std::string_view> attribute(const std::vector<Attribute>& attributes, std::string_view name) {
    for (const Attribute& a : attributes) {
        if (a.name == name) {
            return a.value;
        }
    }
    return std::nullopt;
}

// The id a reference names: "#id" from href (SVG 2) or xlink:href (SVG 1.1).
std::optional<std::string_view> reference_of(const std::vector<Attribute>& attributes) {
    auto href = attribute(attributes, "href");
    if (!href) {
        href = attribute(attributes, "xlink:href");
    }
    // A lone "#" names nothing, and "other.svg#a" points outside the document, so neither is a
    // reference. An href that is present hides xlink:href even when it is not a reference itself.
    if (!href || href->size() < 2 || href->front() != '#') {
        return std::nullopt;
    }
    return href->substr(1);
}

bool is_gradient(std::string_view name) {
    return name == "linearGradient" || name == "radialGradient";
}

// One object serves one run: the tag list, the counters and the output are filled once and never
// reset.
class Resolver {
  public:
    explicit Resolver(std::string_view text) : text_(text) {}

    std::expected<std::string, std::string> run() {
        scan();
        // Without a use or gradient that refers to an id, the text goes back unchanged, byte for
        // byte.
        if (!needed_) {
            return std::string(text_);
        }
        out_.reserve(text_.size());
        if (!emit(0, text_.size(), 0, false)) {
            return std::unexpected(error_);
        }
        return std::move(out_);
    }

  private:
    // Every tag, with the extent of the element each start tag opens.
    void scan() {
        // Start tags still waiting for their close tag, innermost last. They are held as indices
        // because tags_ moves its elements as it grows.
        std::vector<std::size_t> open;
        std::size_t at = 0;
        while ((at = text_.find('<', at)) != std::string_view::npos) {
            // Tags inside a comment must not be listed, or a commented-out element could be found
            // by its id. emit copies the comment as plain text between tags.
            if (text_.substr(at, 4) == "<!--") {
                const std::size_t close = text_.find("-->", at + 4);
                at = close == std::string_view::npos ? text_.size() : close + 3;
                continue;
            }
            if (at + 1 < text_.size() && (text_[at + 1] == '!' || text_[at + 1] == '?')) {
                const std::size_t close = text_.find('>', at + 1);
                at = close == std::string_view::npos ? text_.size() : close + 1;
                continue;
            }
            Tag tag;
            tag.start = at;
            std::size_t i = at + 1;
            tag.closing = i < text_.size() && text_[i] == '/';
            if (tag.closing) {
                ++i;
            }
            const std::size_t name_start = i;
            while (i < text_.size() && is_name_char(text_[i])) {
                ++i;
            }
            tag.name = text_.substr(name_start, i - name_start);
            // The end, past quoted attribute values. A '<' outside quotes is no part of a tag: the
            // text before it is broken and left as it is, and the next tag starts there (otherwise a
            // broken <use> would swallow the tags after it, the document's root among them).
            char quote = '\0';
            while (i < text_.size() && (quote != '\0' || (text_[i] != '>' && text_[i] != '<'))) {
                if (quote == '\0' && (text_[i] == '"' || text_[i] == '\'')) {
                    quote = text_[i];
                } else if (text_[i] == quote) {
                    quote = '\0';
                }
                ++i;
            }
            // Also reached when a quote is never closed, since the quoted value then runs to the
            // end of the text.
            if (i >= text_.size()) {
                break;  // cut off: left as it is for the parser
            }
            if (text_[i] == '<') {
                at = i;
                continue;
            }
            tag.end = i + 1;
            tag.self_closing = !tag.closing && text_[i - 1] == '/';
            tag.element_end = tag.end;
            const std::size_t index = tags_.size();
            tags_.push_back(tag);
            if (tag.closing) {
                // Closes the nearest open element of its name (or, in broken text, nothing).
                for (std::size_t k = open.size(); k-- > 0;) {
                    if (tags_[open[k]].name == tag.name) {
                        tags_[open[k]].element_end = tag.end;
                        // Drops the matched element and whatever was opened inside it without
                        // being closed. In <g><rect></g> the rect keeps its own tag's end, and the
                        // g ends past </g>.
                        open.resize(k);
                        break;
                    }
                }
            } else {
                if (!tag.self_closing) {
                    open.push_back(index);
                }
                const std::vector<Attribute> attributes = attributes_of(tag_text(tag));
                if (auto id = attribute(attributes, "id")) {
                    // emplace keeps the entry already there, so the first element with a
                    // duplicated id is the one found.
                    ids_.emplace(*id, index);
                }
                if ((tag.name == "use" || is_gradient(tag.name)) && reference_of(attributes)) {
                    needed_ = true;
                }
            }
            at = tag.end;
        }
    }

    std::string_view tag_text(const Tag& tag) const { return text_.substr(tag.start, tag.end - tag.start); }

    std::optional<std::size_t> find_id(std::string_view id) const {
        const auto found = ids_.find(id);
        return found != ids_.end() ? std::optional(found->second) : std::nullopt;
    }

    std::size_t first_tag_at(std::size_t offset) const {
        // The binary search relies on scan having appended the tags in rising order of start.
        return static_cast<std::size_t>(
            std::lower_bound(tags_.begin(), tags_.end(), offset,
                             [](const Tag& t, std::size_t o) { return t.start < o; }) -
            tags_.begin());
    }

    bool grow(std::size_t bytes) {
        // The sum runs over the whole document and never goes down, even once a copy is finished.
        added_ += bytes;
        if (added_ > kMaxExpandedBytes) {
            error_ = "the SVG document's <use> elements copy more than 8 MiB";
            return false;
        }
        return true;
    }

    // Copies the text of [from, to), resolving the references of the tags in it. The first tag at
    // `from` loses its id when `copy` (a copy of an element keeps its id out of the lookups).
    bool emit(std::size_t from, std::size_t to, int depth, bool copy) {
        // Everything before this offset has been written or deliberately dropped. Each pass first
        // writes the text between it and the next tag.
        std::size_t at = from;
        for (std::size_t t = first_tag_at(from); t < tags_.size() && tags_[t].start < to; ++t) {
            const Tag& tag = tags_[t];
            out_.append(text_.substr(at, tag.start - at));
            at = tag.end;
            if (tag.closing) {
                out_.append(tag_text(tag));
                continue;
            }
            const std::vector<Attribute> attributes = attributes_of(tag_text(tag));
            const auto reference = reference_of(attributes);
            if (tag.name == "use") {
                if (reference && !expand_use(tag, attributes, *reference, depth)) {
                    return false;
                }
                // A use's own children are not drawn.
                at = std::max(at, std::min(tag.element_end, to));
                // The tags among the dropped children must be stepped over too. With one left in,
                // tag.start - at would wrap around and the next append would copy the whole rest
                // of the text.
                while (t + 1 < tags_.size() && tags_[t + 1].start < at) {
                    ++t;
                }
                continue;
            }
            // Done for originals as well as copies. Only the start tag is rewritten here; the
            // stops inside follow as ordinary tags in later passes.
            if (is_gradient(tag.name) && reference) {
                write_gradient(tag, attributes, copy && tag.start == from);
                continue;
            }
            if (copy && tag.start == from) {
                write_tag(tag, attributes, {}, true);
                continue;
            }
            out_.append(tag_text(tag));
        }
        out_.append(text_.substr(at, to > at ? to - at : 0));
        return true;
    }

    bool expand_use(const Tag& use, const std::vector<Attribute>& attributes, std::string_view id,
                    int depth) {
        const auto target = find_id(id);
        // A use of an element it lies within (or of one being copied) would copy itself forever.
        if (!target || depth >= kMaxUseDepth ||
            (use.start > tags_[*target].start && use.start < tags_[*target].element_end) ||
            std::find(active_.begin(), active_.end(), *target) != active_.end()) {
            return true;
        }
        // Counts copies at all depths together. With ten levels that each use the one below twice,
        // the depth limit stops after 1 + 2 + ... + 128 = 255 copies, well under the limit.
        if (++copies_ > kMaxUseCopies) {
            error_ = fmt::format("the SVG document's <use> elements make more than {} copies", kMaxUseCopies);
            return false;
        }
        const Tag& element = tags_[*target];
        // Charged before anything is written, so a copy over the limit never reaches the output. A
        // nested use is charged again for its own element, on top of the text around it.
        if (!grow(element.element_end - element.start + 64)) {
            return false;
        }
        out_.append("<g");
        // The translation goes after the use's own transform, so x and y are measured in the
        // transformed coordinates: scale(2) with x='3' gives "scale(2) translate(3 0)", a move of
        // 6 units outside.
        std::string transform(attribute(attributes, "transform").value_or(""));
        const std::string_view x = attribute(attributes, "x").value_or("0");
        const std::string_view y = attribute(attributes, "y").value_or("0");
        if (x != "0" || y != "0") {
            transform += fmt::format(" translate({} {})", x, y);
        }
        // The remaining attributes, such as fill, go on the group so that the copied element can
        // inherit them.
        for (const Attribute& a : attributes) {
            if (a.name != "href" && a.name != "xlink:href" && a.name != "x" && a.name != "y" &&
                a.name != "id" && a.name != "width" && a.name != "height" && a.name != "transform") {
                out_.append(fmt::format(" {}=\"{}\"", a.name, a.value));
            }
        }
        if (!transform.empty()) {
            out_.append(fmt::format(" transform=\"{}\"", transform));
        }
        out_.append(">");
        // Marks the element as being copied for as long as emit works inside it. If a uses b and b
        // uses a, the use of b in a copies b, which copies a, and there the use of b finds b
        // active and writes nothing.
        active_.push_back(*target);
        const bool copied = emit(element.start, element.element_end, depth + 1, true);
        active_.pop_back();
        out_.append("</g>");
        return copied;
    }

    // A gradient with the attributes it inherits from the gradients it refers to.
    void write_gradient(const Tag& tag, const std::vector<Attribute>& attributes, bool drop_id) {
        // Only these lists are inherited, so a referred gradient's id and other attributes never
        // leak into this one.
        static constexpr std::array<std::string_view, 3> kAny = {"gradientUnits", "gradientTransform",
                                                                 "spreadMethod"};
        static constexpr std::array<std::string_view, 4> kLinear = {"x1", "y1", "x2", "y2"};
        static constexpr std::array<std::string_view, 5> kRadial = {"cx", "cy", "r", "fx", "fy"};
        std::vector<Attribute> inherited;
        // Looks at the gradient's own attributes and at those already taken, so its own value
        // wins, then the nearest gradient in the chain.
        auto has = [&](std::string_view name) {
            return attribute(attributes, name) || attribute(inherited, name);
        };
        std::vector<std::size_t> seen;
        std::optional<std::string_view> next = reference_of(attributes);
        // The chain ends at an unknown id, an element that is no gradient, one already visited, or
        // after 16 steps. What was gathered until then is still written.
        while (next && seen.size() < 16) {
            const auto found = find_id(*next);
            if (!found || std::find(seen.begin(), seen.end(), *found) != seen.end() ||
                !is_gradient(tags_[*found].name)) {
                break;
            }
            seen.push_back(*found);
            const std::vector<Attribute> referred = attributes_of(tag_text(tags_[*found]));
            auto take = [&](std::string_view name) {
                if (auto value = attribute(referred, name); value && !has(name)) {
                    inherited.push_back({name, *value});
                }
            };
            for (std::string_view name : kAny) {
                take(name);
            }
            // Coordinates pass only between gradients of the same kind. A linear gradient with
            // x1='10' x2='0' that refers to a linear one with gradientUnits and all four
            // coordinates gains gradientUnits, y1 and y2.
            if (tags_[*found].name == tag.name) {
                if (tag.name == "linearGradient") {
                    for (std::string_view name : kLinear) {
                        take(name);
                    }
                } else {
                    for (std::string_view name : kRadial) {
                        take(name);
                    }
                }
            }
            next = reference_of(referred);
        }
        write_tag(tag, attributes, inherited, drop_id);
    }

    // The tag again, href written as xlink:href (the only one the parser reads), with `extra`.
    void write_tag(const Tag& tag, const std::vector<Attribute>& attributes,
                   const std::vector<Attribute>& extra, bool drop_id) {
        out_.append("<").append(tag.name);
        bool referred = false;
        for (const Attribute& a : attributes) {
            if (drop_id && a.name == "id") {
                continue;
            }
            if (a.name == "href" || a.name == "xlink:href") {
                if (referred) {
                    continue;
                }
                referred = true;
                out_.append(fmt::format(" xlink:href=\"{}\"", a.value));
                continue;
            }
            out_.append(fmt::format(" {}=\"{}\"", a.name, a.value));
        }
        for (const Attribute& a : extra) {
            out_.append(fmt::format(" {}=\"{}\"", a.name, a.value));
        }
        // The tag stays self-closing or open as it was, so a close tag copied later still has its
        // partner.
        out_.append(tag.self_closing ? "/>" : ">");
    }

    // Not owned. The tags, the ids and the attribute lists all point into this text, so it must
    // outlive the run; the returned string is a copy of its own.
    std::string_view text_;
    std::vector<Tag> tags_;
    // From id to the index in tags_ of its start tag.
    std::unordered_map<std::string_view, std::size_t> ids_;
    bool needed_ = false;
    std::string out_;
    // The elements being copied right now, outermost first, as indices into tags_. This also stops
    // a use that names itself: it is copied once, found here on the second visit, and leaves an
    // empty group.
    std::vector<std::size_t> active_;
    std::size_t copies_ = 0;
    std::size_t added_ = 0;
    // Set just before expand_use or grow returns false, and read only by run.
    std::string error_;
};

}  // namespace

std::expected<std::string, std::string> resolve_svg_references(std::string_view text) {
    return Resolver(text).run();
}

}  // namespace ui::svg_detail
