#pragma once

// The locale search over any table, for locale.cpp and the tests (a table without "en" stops the
// program; the bundled one always has it).

#include "vemo_ui/src/locale/locale.hpp"

#include <span>
#include <string_view>

namespace vemo_ui::locale::detail {

const LocaleData& find_locale_in(std::span<const LocaleData> table, std::string_view tag);

}  // namespace vemo_ui::locale::detail
