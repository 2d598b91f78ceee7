/*
 * Reads the JSON text of an icon collection into records, or reports the first fault with its line
 * and column. `read_iconify_collection` lets the parser drive a `Handler`, whose events ask
 * `expected` what the open place takes, then store the value, open a frame or fail. A finished
 * value ends in `advance`, a finished object or array in `close`. The order of events matters:
 * `key` appends an empty icon or alias, and the values that follow fill the last one. The
 * iterators and the handler share one mark, from which the position of a fault is computed.
 */
#include "vemo_ui/src/components/icon/iconify_reader.hpp"

// The reader runs on nlohmann's SAX interface: one pass over the text, no document tree, values
// moved straight into the records. A stack of frames says which record or map is open; each value
// is checked against what its place expects. The input goes through an iterator that marks how far
// the parser has read, which gives errors found by the handler a line and column too.

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <limits>
#include <new>
#include <span>
#include <unordered_set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace vemo_ui::components::icon {

std::string IconifyError::text() const {
    return fmt::format("{} at line {} column {}", message, line, column);
}

namespace {

// A character iterator that writes where it stands after each step.
class MarkingIterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    MarkingIterator() = default;
    // Construction leaves the mark alone. Otherwise making the end iterator would move it to the
    // end of the text before anything was read.
    MarkingIterator(const char* at, const char** mark) : at_(at), mark_(mark) {}
    reference operator*() const { return *at_; }
    MarkingIterator& operator++() {
        ++at_;
        *mark_ = at_;
        return *this;
    }
    MarkingIterator operator++(int) {
        MarkingIterator before = *this;
        ++*this;
        return before;
    }
    // Compares positions only, which is how the parser finds the end of the text.
    bool operator==(const MarkingIterator& other) const { return at_ == other.at_; }

  private:
    const char* at_ = nullptr;
    const char** mark_ = nullptr;
};

// What a value's place expects.
enum class Expect : std::uint8_t {
    Collection,
    Glyph,
    Alias,
    Map,        // "icons" or "aliases"
    Text,       // "prefix", "body", "parent"
    U32,        // the collection's sizes
    U32OrNull,  // an icon's own sizes
    Skip,       // the value of a key no record takes
};

// Both size kinds share the text "u32". Skip has no wording of its own, since such a place takes
// any value and so raises no type error.
std::string_view describe(Expect expect) {
    switch (expect) {
        case Expect::Collection:
            return "struct IconifyCollection";
        case Expect::Glyph:
            return "struct IconifyGlyph";
        case Expect::Alias:
            return "struct IconifyAlias";
        case Expect::Map:
            return "a map";
        case Expect::Text:
            return "a string";
        case Expect::U32:
        case Expect::U32OrNull:
        case Expect::Skip:
            break;
    }
    return "u32";
}

// The fields of each record in declared order; a frame remembers which it has seen.
enum class Field : std::uint8_t { Prefix, Width, Height, Icons, Aliases, Body, Parent, Unknown };

// The enum value is the index into the names, so a new field needs its name at the same place in
// this list.
constexpr std::string_view field_name(Field field) {
    constexpr std::string_view names[] = {"prefix",  "width", "height", "icons",
                                          "aliases", "body",  "parent", ""};
    return names[static_cast<std::size_t>(field)];
}

enum class FrameKind : std::uint8_t { Collection, Icons, Glyph, Aliases, Alias, Skip };

struct Frame {
    explicit Frame(FrameKind frame_kind, bool array_form = false) : kind(frame_kind), array(array_form) {}

    FrameKind kind;
    bool array = false;                     // the record written as an array of its fields
    std::size_t index = 0;                  // array form: fields read so far
    Field field = Field::Unknown;           // object form: the field whose value comes next
    // Prefix to Parent take bits 0 to 6, which fit the byte. Unknown would be bit 7 but is never
    // recorded. One more field before it would still fit, two would not leave room for Unknown.
    std::uint8_t seen = 0;                  // object form: fields given, one bit each
    std::size_t depth = 0;                  // Skip: nesting inside the skipped value
    std::unordered_set<std::string> names;  // Icons, Aliases: names given so far
};

class Handler {
  public:
    using number_integer_t = nlohmann::json::number_integer_t;
    using number_unsigned_t = nlohmann::json::number_unsigned_t;
    using number_float_t = nlohmann::json::number_float_t;
    using string_t = nlohmann::json::string_t;
    using binary_t = nlohmann::json::binary_t;

    Handler(std::string_view text, const char** mark) : text_(text), mark_(mark) {}

    // ---- SAX events ----
    bool null() {
        const Expect expect = expected();
        if (expect == Expect::Skip || expect == Expect::U32OrNull) {
            return advance();
        }
        return invalid_type("null", expect);
    }
    bool boolean(bool value) { return scalar(value ? "boolean true" : "boolean false"); }
    // Negative integers arrive here. One in a size place is the right type with a bad value, so it
    // gets "invalid value" instead of "invalid type": a width of -5 gives "invalid value: integer
    // -5, expected u32".
    bool number_integer(number_integer_t value) {
        if (value >= 0) {
            return number_unsigned(static_cast<number_unsigned_t>(value));
        }
        const Expect expect = expected();
        if (is_size(expect)) {
            return fail(fmt::format("invalid value: integer {}, expected u32", value));
        }
        return scalar(fmt::format("integer {}", value));
    }
    // The parser's integers have 64 bits and the records hold 32, so the range is checked before
    // the cast could cut the value. 4294967295 is accepted, 4294967296 is refused.
    bool number_unsigned(number_unsigned_t value) {
        const Expect expect = expected();
        if (!is_size(expect)) {
            return scalar(fmt::format("integer {}", value));
        }
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            return fail(fmt::format("invalid value: integer {}, expected u32", value));
        }
        store_size(static_cast<std::uint32_t>(value));
        return advance();
    }
    // A size written with a fraction or an exponent, even 24.0, comes here and is refused as a
    // floating point value.
    bool number_float(number_float_t value, const string_t&) {
        return scalar(fmt::format("floating point {}", value));
    }
    bool string(string_t& value) {
        const Expect expect = expected();
        if (expect == Expect::Skip) {
            return advance();
        }
        if (expect != Expect::Text) {
            return invalid_type(fmt::format("string \"{}\"", value), expect);
        }
        store_text(std::move(value));
        return advance();
    }
    // JSON text has no binary values, but the parser's interface requires the method.
    bool binary(binary_t&) { return scalar("bytes"); }

    bool start_object(std::size_t) { return open(false); }
    bool start_array(std::size_t) { return open(true); }
    // Keys come only inside an open object, so the stack is not empty here.
    bool key(string_t& name) {
        Frame& frame = stack_.back();
        switch (frame.kind) {
            case FrameKind::Skip:
                return true;
            case FrameKind::Icons:
            case FrameKind::Aliases:
                // `insert` copies the name into the set, so the name is still whole for the
                // message here and for the move into the record below.
                if (!frame.names.insert(name).second) {
                    return fail(fmt::format("duplicate key \"{}\"", name));
                }
                if (frame.kind == FrameKind::Icons) {
                    // The record is appended before its value is seen; `store_text` and
                    // `store_size` then write to the last entry. The records keep the order of the
                    // text.
                    collection_.icons.emplace_back(std::move(name), IconifyGlyph{});
                } else {
                    collection_.aliases.emplace_back(std::move(name), IconifyAlias{});
                }
                return true;
            case FrameKind::Collection:
            case FrameKind::Glyph:
            case FrameKind::Alias:
                break;
        }
        // The names known depend on the record, so "width" inside an alias is an unknown key. Its
        // value is skipped, and an unknown key may also be repeated.
        frame.field = record_field(frame.kind, name);
        if (frame.field == Field::Unknown) {
            return true;
        }
        const auto bit = static_cast<std::uint8_t>(1u << static_cast<unsigned>(frame.field));
        if ((frame.seen & bit) != 0) {
            return fail(fmt::format("duplicate field \"{}\"", name));
        }
        frame.seen |= bit;
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    // Called by the parser for faults in the JSON itself. Once the outermost value has closed,
    // anything but the end of the text brings it here, so `done_` tells leftover text from a
    // broken value.
    bool parse_error(std::size_t, const std::string& last_token, const nlohmann::json::exception& error) {
        if (failed_) {
            return false;
        }
        if (done_) {
            return fail("trailing characters");
        }
        // nlohmann's text starts with its own tag and position; keep what follows the last ": ".
        std::string_view what = error.what();
        // The cut is made at the first ": ", so colons further on in the parser's text are kept.
        if (const auto cut = what.find(": "); cut != std::string_view::npos) {
            what.remove_prefix(cut + 2);
        }
        (void)last_token;
        return fail(fmt::format("invalid JSON: {}", what));
    }

    // A reading counts as good only if nothing failed and the outermost value was closed. A
    // half-filled collection is never handed out.
    std::expected<IconifyCollection, IconifyError> result() && {
        if (failed_) {
            return std::unexpected(std::move(error_));
        }
        if (!done_) {
            fail("EOF while parsing a value");
            return std::unexpected(std::move(error_));
        }
        return std::move(collection_);
    }

    // Ends the reading with a fault found outside the handler (an exception of the parser's).
    void stop(std::string message) { (void)fail(std::move(message)); }

  private:
    static bool is_size(Expect expect) { return expect == Expect::U32 || expect == Expect::U32OrNull; }

    static Field record_field(FrameKind kind, std::string_view name) {
        auto is = [&](Field field) { return name == field_name(field); };
        switch (kind) {
            case FrameKind::Collection:
                for (Field field :
                     {Field::Prefix, Field::Width, Field::Height, Field::Icons, Field::Aliases}) {
                    if (is(field)) {
                        return field;
                    }
                }
                break;
            case FrameKind::Glyph:
                for (Field field : {Field::Body, Field::Width, Field::Height}) {
                    if (is(field)) {
                        return field;
                    }
                }
                break;
            case FrameKind::Alias:
                if (is(Field::Parent)) {
                    return Field::Parent;
                }
                break;
            case FrameKind::Icons:
            case FrameKind::Aliases:
            case FrameKind::Skip:
                break;
        }
        return Field::Unknown;
    }

    // The field that the next value of an open record fills: by key, or by position in array form.
    static Field current_field(const Frame& frame) {
        if (!frame.array) {
            return frame.field;
        }
        static constexpr Field collection[] = {Field::Prefix, Field::Width, Field::Height, Field::Icons,
                                               Field::Aliases};
        static constexpr Field glyph[] = {Field::Body, Field::Width, Field::Height};
        switch (frame.kind) {
            case FrameKind::Collection:
                return frame.index < std::size(collection) ? collection[frame.index] : Field::Unknown;
            case FrameKind::Glyph:
                return frame.index < std::size(glyph) ? glyph[frame.index] : Field::Unknown;
            case FrameKind::Alias:
                return frame.index == 0 ? Field::Parent : Field::Unknown;
            case FrameKind::Icons:
            case FrameKind::Aliases:
            case FrameKind::Skip:
                break;
        }
        return Field::Unknown;
    }

    static std::size_t field_count(FrameKind kind) {
        return kind == FrameKind::Collection ? 5 : kind == FrameKind::Glyph ? 3 : 1;
    }

    // Decides from the top frame alone what may come next; an empty stack means the collection
    // itself. It has to be asked before a new frame is pushed, since the answer belongs to the
    // enclosing place.
    Expect expected() const {
        if (stack_.empty()) {
            return Expect::Collection;
        }
        const Frame& frame = stack_.back();
        switch (frame.kind) {
            case FrameKind::Skip:
                return Expect::Skip;
            case FrameKind::Icons:
                return Expect::Glyph;
            case FrameKind::Aliases:
                return Expect::Alias;
            case FrameKind::Collection:
            case FrameKind::Glyph:
            case FrameKind::Alias:
                break;
        }
        switch (current_field(frame)) {
            case Field::Prefix:
            case Field::Body:
            case Field::Parent:
                return Expect::Text;
            case Field::Width:
            case Field::Height:
                return frame.kind == FrameKind::Glyph ? Expect::U32OrNull : Expect::U32;
            case Field::Icons:
            case Field::Aliases:
                return Expect::Map;
            case Field::Unknown:
                break;
        }
        return Expect::Skip;
    }

    // A value that only a skipped place takes.
    bool scalar(const std::string& what) {
        const Expect expect = expected();
        if (expect == Expect::Skip) {
            return advance();
        }
        return invalid_type(what, expect);
    }

    bool open(bool array) {
        // Inside a skipped value only a counter grows, so deep nesting there adds no frames. For
        // an unknown key with the value {"a":[1]}, the object pushes a Skip frame at depth 0, the
        // array raises it to 1, its end lowers it to 0, and the object's end pops the frame.
        if (!stack_.empty() && stack_.back().kind == FrameKind::Skip) {
            ++stack_.back().depth;
            return true;
        }
        const Expect expect = expected();
        const std::string_view what = array ? "sequence" : "map";
        switch (expect) {
            case Expect::Skip:
                stack_.emplace_back(FrameKind::Skip);
                return true;
            case Expect::Collection:
                stack_.emplace_back(FrameKind::Collection, array);
                return true;
            case Expect::Glyph:
                stack_.emplace_back(FrameKind::Glyph, array);
                return true;
            case Expect::Alias:
                stack_.emplace_back(FrameKind::Alias, array);
                return true;
            case Expect::Map:
                // A record may be written as an array of its fields, but the icons and aliases
                // need names, so only an object will do.
                if (array) {
                    return invalid_type(what, expect);
                }
                stack_.emplace_back(current_field(stack_.back()) == Field::Icons ? FrameKind::Icons
                                                                                 : FrameKind::Aliases);
                return true;
            case Expect::Text:
            case Expect::U32:
            case Expect::U32OrNull:
                break;
        }
        return invalid_type(what, expect);
    }

    bool close() {
        Frame& frame = stack_.back();
        if (frame.kind == FrameKind::Skip && frame.depth > 0) {
            --frame.depth;
            return true;
        }
        // Completeness is checked while the frame is still on the stack, because it holds the seen
        // bits and the index. Maps have no required entries, so an empty "icons" object passes.
        if (frame.kind == FrameKind::Collection || frame.kind == FrameKind::Glyph ||
            frame.kind == FrameKind::Alias) {
            if (!complete(frame)) {
                return false;
            }
        }
        stack_.pop_back();
        if (stack_.empty()) {
            done_ = true;
            return true;
        }
        // The closed object or array was one value of the frame below, which may be an array
        // record that has to step on. `frame` must not be used after the pop.
        return advance();
    }

    // The required fields of a closing record are there.
    bool complete(const Frame& frame) {
        if (frame.array) {
            // In array form a collection may leave out only its last field, the aliases: ["x", 24,
            // 24, {}] has four fields and passes. A glyph needs all three, with null for a size it
            // doesn't set.
            const std::size_t needed = frame.kind == FrameKind::Collection ? 4 : field_count(frame.kind);
            if (frame.index < needed) {
                return fail(fmt::format("invalid length {}, expected {} with {} element{}", frame.index,
                                        describe(kind_expect(frame.kind)), field_count(frame.kind),
                                        field_count(frame.kind) == 1 ? "" : "s"));
            }
            return true;
        }
        auto given = [&](Field field) { return (frame.seen & (1u << static_cast<unsigned>(field))) != 0; };
        static constexpr Field collection[] = {Field::Prefix, Field::Icons};
        static constexpr Field glyph[] = {Field::Body};
        static constexpr Field alias[] = {Field::Parent};
        std::span<const Field> required = frame.kind == FrameKind::Collection
                                              ? std::span<const Field>(collection)
                                          : frame.kind == FrameKind::Glyph ? std::span<const Field>(glyph)
                                                                           : std::span<const Field>(alias);
        // The first missing field in this order is the one reported, so a collection without
        // prefix and icons names the prefix.
        for (Field field : required) {
            if (!given(field)) {
                return fail(fmt::format("missing field \"{}\"", field_name(field)));
            }
        }
        return true;
    }

    // Whatever is neither a collection nor a glyph counts as an alias, so callers must pass a
    // record kind.
    static Expect kind_expect(FrameKind kind) {
        return kind == FrameKind::Collection ? Expect::Collection
               : kind == FrameKind::Glyph    ? Expect::Glyph
                                             : Expect::Alias;
    }

    // A value of the top frame is complete: step an array record on, refusing one field too many.
    bool advance() {
        if (stack_.empty()) {
            done_ = true;
            return true;
        }
        Frame& frame = stack_.back();
        // In an object or a map the next key chooses the place, so there is nothing to step.
        if (!frame.array || frame.kind == FrameKind::Skip) {
            return true;
        }
        ++frame.index;
        // The index has already counted the value just read, so it may equal the field count but
        // not exceed it. A second value in an alias array makes it 2 and gives "invalid length 2,
        // expected struct IconifyAlias with 1 element".
        if (frame.index > field_count(frame.kind)) {
            return fail(fmt::format("invalid length {}, expected {} with {} element{}", frame.index,
                                    describe(kind_expect(frame.kind)), field_count(frame.kind),
                                    field_count(frame.kind) == 1 ? "" : "s"));
        }
        return true;
    }

    void store_text(std::string value) {
        const Frame& frame = stack_.back();
        switch (current_field(frame)) {
            case Field::Prefix:
                collection_.prefix = std::move(value);
                break;
            case Field::Body:
                collection_.icons.back().second.body = std::move(value);
                break;
            case Field::Parent:
                collection_.aliases.back().second.parent = std::move(value);
                break;
            default:
                break;
        }
    }

    // Called only where a size is expected, so a field that isn't the width is the height. The
    // same two names go to the last icon or to the collection, depending on the open frame.
    void store_size(std::uint32_t value) {
        const Frame& frame = stack_.back();
        const bool width = current_field(frame) == Field::Width;
        if (frame.kind == FrameKind::Glyph) {
            (width ? collection_.icons.back().second.width : collection_.icons.back().second.height) = value;
            return;
        }
        (width ? collection_.width : collection_.height) = value;
    }

    bool invalid_type(std::string_view what, Expect expect) {
        return fail(fmt::format("invalid type: {}, expected {}", what, describe(expect)));
    }

    // Returns false in every case, so callers can pass it straight back to the parser, which then
    // stops. The first fault keeps its message and position; later ones, such as from `stop`,
    // change nothing.
    bool fail(std::string message) {
        if (failed_) {
            return false;
        }
        failed_ = true;
        error_.message = std::move(message);
        locate();
        return false;
    }

    // Line and column of the last character read.
    void locate() {
        const std::size_t read = static_cast<std::size_t>(*mark_ - text_.data());
        const std::string_view before = text_.substr(0, read == 0 ? 0 : read - 1);
        error_.line = 1 + static_cast<std::size_t>(std::ranges::count(before, '\n'));
        const std::size_t line_start =
            before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
        error_.column = read == 0 ? 0 : read - line_start;
    }

    // A view, so the caller's text has to outlive the handler; `locate` also needs the mark to
    // point into this same text.
    std::string_view text_;
    const char** mark_;
    std::vector<Frame> stack_;
    IconifyCollection collection_;
    IconifyError error_;
    bool done_ = false;
    bool failed_ = false;
};

}  // namespace

std::expected<IconifyCollection, IconifyError> read_iconify_collection(std::string_view json) {
    // Starts at the beginning of the text, so a fault before the first step is still located
    // within it.
    const char* mark = json.data();
    Handler handler(json, &mark);
    MarkingIterator first(json.data(), &mark);
    MarkingIterator last(json.data() + json.size(), &mark);
    // The text comes from outside: what the parser throws (a number it can't hold, memory) is a
    // refusal like any other, never the end of the program.
    try {
        (void)nlohmann::json::sax_parse(first, last, &handler);
    } catch (const std::bad_alloc&) {
        handler.stop("out of memory while reading the collection");
    } catch (const std::exception& error) {
        handler.stop(error.what());
    }
    // The parser's own return value isn't needed: the handler knows whether it failed or finished.
    return std::move(handler).result();
}

}  // namespace vemo_ui::components::icon
