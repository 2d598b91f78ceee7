#pragma once

// The defaults a provider gives check controls (CheckboxDefaults, RadioGroupDefaults): walked from
// the innermost provider outwards, each field taken from the first that sets it, and applied to a
// record's field only when its caller did not set it.

#include <cstdint>
#include <optional>

#include "vemo_ui/src/components/forms/check_control.hpp"
#include "vemo_ui/src/components/providers/providers.hpp"

namespace vemo_ui::components::forms {

struct ResolvedCheckDefaults {
    bool found = false;  // some provider holds such defaults
    std::optional<std::uint8_t> variant;
    std::optional<std::uint8_t> size;
    std::optional<std::uint8_t> color;
};

template <class Component, class Record>
ResolvedCheckDefaults resolve_check_defaults(const ui::App& app) {
    ResolvedCheckDefaults resolved;
    auto set = [](std::uint8_t v) { return v == 255 ? std::nullopt : std::optional<std::uint8_t>(v); };
    providers::for_each_component_defaults<Component, Record>(app, [&](const Record& record) {
        resolved.found = true;
        providers::take_if_unset(resolved.variant, set(record.variant));
        providers::take_if_unset(resolved.size, set(record.size));
        providers::take_if_unset(resolved.color, set(record.color));
    });
    return resolved;
}

// A form field marked invalid keeps the control's own colour. Out-of-range bytes are ignored.
inline void apply_check_defaults(const ResolvedCheckDefaults& d, bool invalid, bool color_set,
                                 bool variant_set, bool size_set, ColorRole& color, CheckVariant& variant,
                                 CheckSize& size) {
    if (!d.found) {
        return;
    }
    if (d.color && *d.color <= static_cast<std::uint8_t>(ColorRole::Info) && !color_set && !invalid) {
        color = static_cast<ColorRole>(*d.color);
    }
    if (d.variant && *d.variant <= static_cast<std::uint8_t>(CheckVariant::Table) && !variant_set) {
        variant = static_cast<CheckVariant>(*d.variant);
    }
    if (d.size && *d.size <= static_cast<std::uint8_t>(CheckSize::ExtraLarge) && !size_set) {
        size = static_cast<CheckSize>(*d.size);
    }
}

}  // namespace vemo_ui::components::forms
