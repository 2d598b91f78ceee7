#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kavrel-bundle/src/engine/install.hpp"

// The report-line protocol between the elevated child and its parent, also used for the headless
// update's standard output. Every record is one line of UTF-8 text ended by "\n":
//   "progress " + fraction [+ " " + step name]
//   "done" [+ " " + text]
//   "error " + message
namespace kavrel {

// "Getting ready", "Copying files", "Adding shortcuts", "Finishing up".
std::string_view step_name(bundle::Step step);

// The fraction in fixed-point notation with three digits after the point, rounded: 0.050, 1.000.
std::string format_fraction(float fraction);

// "progress " + fraction + " " + step name.
std::string progress_line(float fraction, bundle::Step step);
// "progress " + fraction, as an uninstall reports it.
std::string progress_line(float fraction);

// The text with every CR and LF turned into a space, so a message can never split a record.
std::string one_line(std::string_view text);

struct ProgressRecord {
    float fraction = 0;
    std::optional<bundle::Step> step;
    bool operator==(const ProgressRecord&) const = default;
};

// The fraction and optional step of a progress line; nothing when the line is not one (no exact
// "progress " prefix, or a number part that is not a finite decimal number).
std::optional<ProgressRecord> parse_progress_line(std::string_view line);

}  // namespace kavrel
