#pragma once

// The setup window's kana face. The screens without a bundle always show the product's kana, so a
// face for them is built into the program rather than left to the system's fonts: IPAGothic from
// Debian's fonts-ipafont-gothic, cut at build time to the kana blocks, CJK symbols and punctuation
// and the half-width katakana, and renamed (its licence, data/kana-face-licence.txt, gives a derived
// face no part of its parent's name).

#include <string_view>

#include "ui/runtime/app.hpp"

namespace kavrel::setup {

// The embedded face's family name.
inline constexpr std::string_view kKanaFamily = "Kavrel Kana";

// Adds the face to the App's text system, where added faces serve the characters a text's own face
// lacks before the system's fallback fonts are asked. Call it after the component library's faces,
// so that "Public Sans" stays the default family. A failure is written to standard error ("failed to
// register the kana face: " and the error) and the system's fonts serve instead.
void register_kana_face(ui::App& app);

}  // namespace kavrel::setup
