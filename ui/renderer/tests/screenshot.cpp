/*
 * Compares a rendered frame with a stored PNG and says whether they are close enough. The short
 * overload fills in the default tolerance and calls the long one, which either overwrites the
 * reference or clears old evidence and compares sizes, then pixels. The cheap exits come first: a
 * missing, undecodable or differently sized reference ends the comparison before the pixel loop,
 * which depends on both buffers having the same layout. Evidence files are named after the
 * reference's stem, so references with equal stems need separate output folders.
 */
#include "ui/renderer/tests/screenshot.hpp"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "ui/image/decode_image.hpp"
#include "ui/image/png_writer.hpp"

namespace ui::testing {

namespace {

// Creates missing parent folders first, since opening an ofstream does not create them. An
// existing file is replaced whole.
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that can't be opened yields an empty vector, not an error; the caller relies on the
// decoding step to report it.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

ScreenshotResult compare_screenshot(const ImageFrame& actual, const std::filesystem::path& reviewed,
                                    const std::filesystem::path& output_folder) {
    return compare_screenshot(actual, reviewed, output_folder, ScreenshotTolerance{});
}

ScreenshotResult compare_screenshot(const ImageFrame& actual, const std::filesystem::path& reviewed,
                                    const std::filesystem::path& output_folder,
                                    ScreenshotTolerance tolerance) {
    const char* update = std::getenv("UI_UPDATE_SCREENSHOTS");
    // Only the exact value "1" rewrites. This branch returns before any comparison, so a rewriting
    // run reports a match whatever the frame shows.
    if (update != nullptr && std::string(update) == "1") {
        write_file(reviewed, encode_png(actual));
        std::cout << "rewrote the reviewed screenshot " << reviewed.string() << "\n";
        return {true, "rewritten"};
    }
    const std::string stem = reviewed.stem().string();
    const auto actual_path = output_folder / (stem + ".actual.png");
    const auto diff_path = output_folder / (stem + ".diff.png");
    std::error_code error;
    // Evidence of an earlier run goes first, so a file found afterwards belongs to this
    // comparison. The error_code overload keeps a failed removal from throwing.
    std::filesystem::remove(actual_path, error);
    std::filesystem::remove(diff_path, error);

    if (!std::filesystem::exists(reviewed)) {
        write_file(actual_path, encode_png(actual));
        return {false,
                "no reviewed image at " + reviewed.string() + "; the frame is in " + actual_path.string()};
    }
    auto expected = decode_image(read_file(reviewed));
    if (!expected || expected->frames.empty()) {
        return {false, "the reviewed image " + reviewed.string() + " does not decode"};
    }
    // Both are premultiplied BGRA now; a PNG round trip may move a channel by one where alpha < 255.
    const ImageFrame& want = expected->frames[0];
    // The pixel loop indexes both buffers with offsets taken from the actual frame, so unequal
    // sizes must end here.
    if (want.width != actual.width || want.height != actual.height) {
        write_file(actual_path, encode_png(actual));
        std::ostringstream report;
        report << "size " << actual.width << "x" << actual.height << " differs from the reviewed "
               << want.width << "x" << want.height << "; the frame is in " << actual_path.string();
        return {false, report.str()};
    }
    std::uint64_t differing = 0;
    std::ostringstream first;
    ImageFrame diff{actual.width, actual.height, std::vector<std::uint8_t>(actual.bgra.size()), {}};
    for (std::size_t i = 0; i < actual.bgra.size(); i += 4) {
        // The largest gap over the four channels, alpha included, so a pixel counts once however
        // many of its channels differ.
        int worst = 0;
        for (int c = 0; c < 4; ++c) {
            worst = std::max(worst, std::abs(int{actual.bgra[i + c]} - int{want.bgra[i + c]}));
        }
        // Strictly greater: with a tolerance of 24, a gap of 24 passes and 25 counts.
        if (worst > tolerance.channel) {
            if (differing == 0) {
                // Byte offset to coordinates: at width 32, i = 280 is pixel 70, which is (6, 2).
                const std::size_t pixel = i / 4;
                first << "first at (" << pixel % actual.width << ", " << pixel / actual.width << "): BGRA "
                      << int{actual.bgra[i]} << "," << int{actual.bgra[i + 1]} << ","
                      << int{actual.bgra[i + 2]} << "," << int{actual.bgra[i + 3]}
                      << " where the reviewed image has " << int{want.bgra[i]} << "," << int{want.bgra[i + 1]}
                      << "," << int{want.bgra[i + 2]} << "," << int{want.bgra[i + 3]};
            }
            ++differing;
            diff.bgra[i] = 0;
            diff.bgra[i + 1] = 0;
            diff.bgra[i + 2] = 255;
            diff.bgra[i + 3] = 255;
        } else {
            for (int c = 0; c < 3; ++c) {
                // Keeps a quarter of the distance from white: 100 becomes 255 - 155 / 4 = 217, and
                // black becomes 192, so red stands out.
                diff.bgra[i + c] = static_cast<std::uint8_t>(255 - (255 - want.bgra[i + c]) / 4);
            }
            diff.bgra[i + 3] = 255;
        }
    }
    // The limit itself still passes, and the difference image built so far is dropped unwritten.
    if (differing <= tolerance.pixels) {
        return {true, std::to_string(differing) + " pixels differ (within tolerance)"};
    }
    write_file(actual_path, encode_png(actual));
    write_file(diff_path, encode_png(diff));
    std::ostringstream report;
    report << differing << " pixels differ by more than " << tolerance.channel << " (" << first.str()
           << "); actual: " << actual_path.string() << ", difference: " << diff_path.string();
    return {false, report.str()};
}

}  // namespace ui::testing
