/*
 * Runs a caller's function with one piece of frame state in force. The scopes push an entry,
 * declare a local object whose destructor pops it, and return what the function returned, so
 * nested calls unwind in reverse order even when one leaves by an exception. Element state works
 * differently: it is looked up by element path and type, made on first use and leased for the
 * length of the call. Mouse and key listeners, tab stops and accessibility nodes are recorded into
 * next_frame_ for the frame being built.
 */
#pragma once

// The template bodies of the window's frame API. Included at the end of "ui/runtime/app.hpp"; include that
// header, not this one.

#include <utility>

#include "ui/runtime/app.hpp"

namespace ui {

// A null id leaves the path as it is. A reference returned by f stays a reference, so it must not
// point at the pushed id, which is gone once this returns.
template <class F>
decltype(auto) Window::with_element_id(const ElementId* id, F&& f) {
    if (id == nullptr) {
        return std::forward<F>(f)();
    }
    id_stack_.push_back(*id);
    // Holds the vector rather than the new element: pushes made inside f may move the elements,
    // yet the last one is this scope's again when the destructor runs.
    struct Pop {
        std::vector<ElementId>& stack;
        ~Pop() { stack.pop_back(); }
    } pop{id_stack_};
    return std::forward<F>(f)();
}

template <class S, class Init, class F>
decltype(auto) Window::with_element_state(const GlobalElementId& id, Init&& init, F&& f) {
    return with_element_state_at<S>(
        detail::ElementStateKeyView::of(id, TypeId::of<S>()), [&]() -> const GlobalElementId& { return id; },
        std::forward<Init>(init), std::forward<F>(f));
}

template <class S, class Init, class F>
decltype(auto) Window::with_current_element_state(ElementIdKey key, Init&& init, F&& f) {
    // The view below joins the hash stored in the key with the ids on the stack now, so both must
    // describe the same path. A key taken at depth 3 fails here when used at depth 4.
    expect(key.depth == id_stack_.size(), "an element state key serves the element it was taken for");
    const detail::ElementStateKeyView view{id_stack_, nullptr, key.hash, TypeId::of<S>()};
    return with_element_state_at<S>(
        view, [&] { return current_global_id(); }, std::forward<Init>(init), std::forward<F>(f));
}

// The shared path of the element state calls. The lookup uses a borrowed view; make_id and init
// run only on a miss, so a state that exists already costs no owned id. init finishes before the
// entry is inserted, and found is then taken afresh from emplace.
template <class S, class MakeId, class Init, class F>
decltype(auto) Window::with_element_state_at(const detail::ElementStateKeyView& view, MakeId&& make_id,
                                             Init&& init, F&& f) {
    auto found = element_states_.find(view);
    if (found == element_states_.end()) {
        detail::ElementStateEntry entry;
        entry.value = std::make_unique<detail::ElementStateValueOf<S>>(std::forward<Init>(init)());
        found =
            element_states_.emplace(detail::ElementStateKey{make_id(), view.type}, std::move(entry)).first;
    }
    detail::ElementStateEntry& entry = found->second;
    // A nested use of the same id and type would hand out a second reference to an S that the
    // outer f is still changing. Another type under the same id has its own entry and may be used.
    if (entry.leased) {
        fatal("the element state of \"" + found->first.id.to_string() +
              "\" was used again while it was in use");
    }
    // Counts an entry once per state_frame_ value: three uses in one frame raise states_used_ by
    // one.
    if (entry.used_in != state_frame_) {
        entry.used_in = state_frame_;
        ++states_used_;
    }
    entry.leased = true;
    struct Release {
        detail::ElementStateEntry& entry;
        ~Release() { entry.leased = false; }
    } release{entry};
    // The cast rests on the key: the callers here put the TypeId of this same S into the view, so
    // an entry found by it holds an S.
    return std::forward<F>(f)(*static_cast<S*>(entry.value->get()));
}

template <class S>
bool Window::has_element_state(const GlobalElementId& id) const {
    // Only looks: nothing is created, leased or counted as used in this frame.
    const auto view = detail::ElementStateKeyView::of(id, TypeId::of<S>());
    return element_states_.contains(view);
}

template <class T, class Init>
Entity<T> Window::use_keyed_state(const ElementId& key, App& app, Init&& init) {
    // Found by the current path and the key: a state kept from an earlier frame needs no global id.
    const detail::ElementStateKeyView view{id_stack_, &key, GlobalElementId::hash_of(id_stack_, &key),
                                           TypeId::of<Entity<T>>()};
    // The state kept is the entity handle, so init runs for the first use and later calls return
    // the same entity. The last lambda returns the handle by value, which lets it outlive the
    // lease.
    return with_element_state_at<Entity<T>>(
        view, [&] { return global_id(key); },
        [&] { return app.new_entity<T>([&](Context<T>&) -> T { return init(*this, app); }); },
        [](Entity<T>& entity) { return entity; });
}

template <class F>
decltype(auto) Window::with_text_style(const TextStyleRefinement& refinement, F&& f) {
    if (refinement.is_empty()) {
        return std::forward<F>(f)();
    }
    // Each entry is a whole style, not a difference, so readers need only the top one. The stack
    // must already hold a base style here.
    TextStyle style = text_styles_.back();
    style.refine(refinement);
    text_styles_.push_back(std::move(style));
    struct Pop {
        std::vector<TextStyle>& stack;
        ~Pop() { stack.pop_back(); }
    } pop{text_styles_};
    return std::forward<F>(f)();
}

template <class F>
decltype(auto) Window::with_view(EntityId view, F&& f) {
    views_.push_back(view);
    struct Pop {
        std::vector<EntityId>& stack;
        ~Pop() { stack.pop_back(); }
    } pop{views_};
    return std::forward<F>(f)();
}

template <class F>
decltype(auto) Window::with_element_offset(Point offset, F&& f) {
    if (offset == Point{}) {
        return std::forward<F>(f)();
    }
    // Offsets add up through nesting: {0, 10} inside {5, 20} pushes {5, 30}. A zero offset would
    // push a copy of the top, so it is skipped above.
    return with_absolute_element_offset(offsets_.back() + offset, std::forward<F>(f));
}

// Replaces the current offset instead of adding to it; relative offsets inside f then build on
// this one.
template <class F>
decltype(auto) Window::with_absolute_element_offset(Point offset, F&& f) {
    offsets_.push_back(offset);
    struct Pop {
        std::vector<Point>& stack;
        ~Pop() { stack.pop_back(); }
    } pop{offsets_};
    return std::forward<F>(f)();
}

template <class F>
decltype(auto) Window::with_accessibility_node(const AccessibilityProperties& properties, Bounds bounds,
                                               bool focused, F&& f) {
    return with_accessibility_node(properties, bounds, focused, nullptr, std::nullopt, std::forward<F>(f));
}

template <class F>
decltype(auto) Window::with_accessibility_node(const AccessibilityProperties& properties, Bounds bounds,
                                               bool focused, std::shared_ptr<const GlobalElementId> element,
                                               std::optional<FocusId> tab_stop, F&& f) {
    const std::size_t node = next_frame_.accessibility.push(properties, bounds);
    if (focused) {
        next_frame_.accessibility.mark_focused(node);
    }
    // Either value is enough to record the element; the one not given is passed on as null or as
    // an empty optional.
    if (element || tab_stop) {
        next_frame_.accessibility.set_element(
            node, std::move(element),
            tab_stop ? std::optional<std::uint64_t>(tab_stop->value) : std::nullopt);
    }
    struct Pop {
        AccessibilityTree& tree;
        ~Pop() { tree.pop(); }
    } pop{next_frame_.accessibility};
    return std::forward<F>(f)();
}

template <class F>
decltype(auto) Window::with_scroll_container(const ScrollHandle& handle, Bounds viewport, F&& f) {
    scroll_containers_.push_back({handle, viewport});
    struct Pop {
        std::vector<ScrollContainer>& stack;
        ~Pop() { stack.pop_back(); }
    } pop{scroll_containers_};
    return std::forward<F>(f)();
}

template <class F>
decltype(auto) Window::with_content_mask(std::optional<ContentMask> mask, F&& f) {
    if (!mask) {
        return std::forward<F>(f)();
    }
    // A nested mask can narrow the visible area but never widen it: x from 50 to 150 inside x from
    // 0 to 100 leaves 50 to 100. The stack must not be empty.
    masks_.push_back(ContentMask{masks_.back().bounds.intersect(mask->bounds)});
    struct Pop {
        std::vector<ContentMask>& stack;
        ~Pop() { stack.pop_back(); }
    } pop{masks_};
    return std::forward<F>(f)();
}

template <class F>
decltype(auto) Window::with_color_remap(std::span<const ColorRemap> pairs, float t, F&& f) {
    // The pairs of all active remaps lie in one flat vector, and the entry keeps the start, the
    // count and t. The start must be read before the loop appends: with 3 pairs present, 2 new
    // ones give start 3 and count 2.
    color_remaps_.push_back({remap_pairs_.size(), pairs.size(), t});
    for (const ColorRemap& pair : pairs) {
        remap_pairs_.push_back(to_rgba(pair));
    }
    struct Pop {
        std::vector<ActiveRemap>& stack;
        std::vector<RgbaRemap>& pairs;
        // Cuts the flat vector back to this remap's start, which has to be read before its entry
        // is popped.
        ~Pop() {
            pairs.resize(stack.back().first);
            stack.pop_back();
        }
    } pop{color_remaps_, remap_pairs_};
    return std::forward<F>(f)();
}

template <class F>
decltype(auto) Window::with_layer(const Transform2D& transform, float opacity, F&& f) {
    return in_layer(open_layer(transform, opacity, nullptr, {}), std::forward<F>(f));
}

template <class F>
decltype(auto) Window::with_opacity_layer(float opacity, F&& f) {
    return in_layer(open_opacity_layer(opacity), std::forward<F>(f));
}

template <class F>
decltype(auto) Window::with_sampled_layer(const std::shared_ptr<const CompositorLayer>& source,
                                          Bounds element, const Transform2D& transform, float opacity,
                                          F&& f) {
    return in_layer(open_layer(transform, opacity, &source, element), std::forward<F>(f));
}

template <class F>
decltype(auto) Window::in_layer(LayerEntry entry, F&& f) {
    // The layer and its wide mask go in and out together. The mask reaches 1e9 each way from the
    // origin, so the first with_content_mask inside is in effect not clipped; intersecting with
    // the parent's mask instead would mix two coordinate systems.
    layers_.push_back(entry);
    // Inside the layer, masks are in its own coordinates; the parent's mask became the layer's clip.
    masks_.push_back(ContentMask{Bounds{{-1e9f, -1e9f}, {2e9f, 2e9f}}});
    struct Pop {
        std::vector<LayerEntry>& layers;
        std::vector<ContentMask>& masks;
        ~Pop() {
            layers.pop_back();
            masks.pop_back();
        }
    } pop{layers_, masks_};
    return std::forward<F>(f)();
}

template <class Event, class F>
void Window::on_mouse_event(F f) {
    expect_phase(kPaint, "on_mouse_event");
    // The event type's index in the variant is stored beside the listener. The listener must be
    // called only for events of that index, as std::get throws for another alternative.
    constexpr std::size_t kind = detail::variant_index<Event, PlatformInput>();
    next_frame_.mouse_listeners.push_back(
        {kind, [f = std::move(f)](const PlatformInput& event, DispatchPhase phase, Window& window,
                                  App& app) mutable { f(std::get<Event>(event), phase, window, app); }});
}

template <class F>
decltype(auto) Window::with_key_dispatch(std::optional<KeyContext> context, const FocusHandle* focus, F&& f) {
    expect_phase(kPaint, "with_key_dispatch");
    std::optional<FocusId> focus_id;
    // A null pointer and an empty handle are treated alike: the node gets no focus id and no tab
    // stop is added.
    if (focus != nullptr && *focus) {
        focus_id = focus->id();
        if (focus->is_tab_stop()) {
            // The last field is the number of stops recorded before this one, so the third stop
            // painted gets 2.
            next_frame_.tab_stops.push_back(
                {focus->downgrade(), focus->id(), focus->tab_index(), next_frame_.tab_stops.size()});
        }
    }
    next_frame_.dispatch_tree.push(std::move(context), focus_id);
    struct Pop {
        DispatchTree& tree;
        ~Pop() { tree.pop(); }
    } pop{next_frame_.dispatch_tree};
    return std::forward<F>(f)();
}

template <class Event, class F>
void Window::on_key_event(F f) {
    expect_phase(kPaint, "on_key_event");
    constexpr std::size_t kind = detail::variant_index<Event, PlatformInput>();
    // The listener joins the node current at this moment, so a call inside the f of
    // with_key_dispatch attaches to the node pushed there.
    next_frame_.dispatch_tree.node(next_frame_.dispatch_tree.current())
        .key_listeners.push_back(
            {kind, [f = std::move(f)](const PlatformInput& event, DispatchPhase phase, Window& window,
                                      App& app) mutable { f(std::get<Event>(event), phase, window, app); }});
}

// Unlike the event listeners above, this one is kept on the window and not in next_frame_, needs
// no paint phase, and is governed by the returned Subscription.
template <class F>
Subscription Window::on_focus_change(F f) {
    return focus_listeners_.insert(0,
                                   [f = std::move(f)](const FocusChange& change, Window& w, App& a) mutable {
                                       return detail::invoke_keep(f, change, w, a);
                                   });
}

}  // namespace ui
