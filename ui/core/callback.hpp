#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace ui::detail {

// Calls a subscriber's callback; a callback returning bool says whether it stays subscribed, one
// returning nothing stays.
template <class F, class... Args>
bool invoke_keep(F& f, Args&&... args) {
    if constexpr (std::is_same_v<std::invoke_result_t<F&, Args...>, bool>) {
        return std::invoke(f, std::forward<Args>(args)...);
    } else {
        std::invoke(f, std::forward<Args>(args)...);
        return true;
    }
}

}  // namespace ui::detail
