/*
 * Formats and parses the progress records of the report. Both directions use the same prefix and
 * the same table of step names, so a step written by `progress_line` reads back as that step,
 * while the fraction comes back rounded to three digits.
 */
#include "src/elevate/report_lines.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>

namespace kavrel {

namespace {

constexpr std::string_view kProgressPrefix = "progress ";

struct StepRow {
    bundle::Step step;
    std::string_view name;
};
constexpr std::array kStepNames = {
    StepRow{bundle::Step::GettingReady, "Getting ready"},
    StepRow{bundle::Step::CopyingFiles, "Copying files"},
    StepRow{bundle::Step::AddingShortcuts, "Adding shortcuts"},
    StepRow{bundle::Step::FinishingUp, "Finishing up"},
};
// Stops the build when a step is added before FinishingUp without a row; the count relies on steps
// numbered from 0 with FinishingUp last.
static_assert(kStepNames.size() == static_cast<std::size_t>(bundle::Step::FinishingUp) + 1);

std::optional<bundle::Step> step_named(std::string_view name) {
    for (const StepRow& row : kStepNames) {
        if (row.name == name) {
            return row.step;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string_view step_name(bundle::Step step) {
    for (const StepRow& row : kStepNames) {
        if (row.step == step) {
            return row.name;
        }
    }
    // A step without a row gives a line that ends in a space, which parses back as a fraction with
    // no step.
    return "";
}

std::string format_fraction(float fraction) {
    return fmt::format("{:.3f}", fraction);
}

std::string progress_line(float fraction, bundle::Step step) {
    return fmt::format("{}{:.3f} {}", kProgressPrefix, fraction, step_name(step));
}

std::string progress_line(float fraction) {
    return fmt::format("{}{:.3f}", kProgressPrefix, fraction);
}

std::string one_line(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return line;
}

std::optional<ProgressRecord> parse_progress_line(std::string_view line) {
    if (!line.starts_with(kProgressPrefix)) {
        return std::nullopt;
    }
    const std::string_view rest = line.substr(kProgressPrefix.size());
    const std::size_t space = rest.find(' ');
    // Without a space `substr` takes all of the rest, so "0.500" stands alone, while "0.250
    // Copying files" gives "0.250".
    const std::string_view number = rest.substr(0, space);

    float fraction = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fraction);
    // The number must fill its whole part, so "0.5x" fails. `from_chars` also takes "inf" and
    // "nan", which the last test turns away.
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(fraction)) {
        return std::nullopt;
    }
    ProgressRecord record{.fraction = fraction, .step = std::nullopt};
    // An unknown step name leaves the step empty but keeps the fraction, so the line still counts
    // as progress.
    if (space != std::string_view::npos) {
        record.step = step_named(rest.substr(space + 1));
    }
    return record;
}

}  // namespace kavrel
