// Build step after the trimming: every icon of the given collections (aliases included, as the
// registry resolves them) drawn by our SVG path at 48 px must cover what rsvg-convert draws of the
// same document: the alpha differs by more than a quarter in at most 1 % of the pixels. Prints
// each icon that does not and fails; on success writes the stamp file.
//
// Usage: check_icons --rsvg <rsvg-convert> --stamp <file> <collection.json>...
// With CHECK_ICONS_DUMP set, each failing icon is printed as text: '+' where ours covers more,
// '-' where less.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "ui/image/decode_image.hpp"
#include "ui/svg/svg.hpp"
#include "vemo_ui/src/components/icon/iconify_reader.hpp"
#include "vemo_ui/src/components/icon/registry.hpp"

namespace {

constexpr float kSide = 48;
constexpr double kTolerance = 0.25;
constexpr double kMostDiffering = 0.01;

// Icons known to differ a little more, each with the most share it may reach. The rasteriser
// draws a round cap of a thin stroke with a few segments (four per half circle at 1.5 px), so the
// ends of short diagonal strokes lose a little coverage: 1.4 % of this icon's pixels.
struct KnownDifference {
    std::string_view name;
    double most_differing;
};
constexpr KnownDifference kKnownDifferences[] = {
    {"i-iconoir-sun-light", 0.015},
};

double most_differing(std::string_view name) {
    for (const KnownDifference& known : kKnownDifferences) {
        if (known.name == name) {
            return known.most_differing;
        }
    }
    return kMostDiffering;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// rsvg-convert's alpha for the document at width × height, or an empty vector.
std::vector<std::uint8_t> reference_alpha(const std::string& rsvg, const std::filesystem::path& folder,
                                          const std::string& document, std::uint32_t width,
                                          std::uint32_t height) {
    const auto input = folder / "icon.svg";
    const auto output = folder / "icon.png";
    std::ofstream(input, std::ios::binary) << document;
    const std::string command = "'" + rsvg + "' -w " + std::to_string(width) + " -h " +
                                std::to_string(height) + " -f png -o '" + output.string() + "' '" +
                                input.string() + "'";
    if (std::system(command.c_str()) != 0) {
        return {};
    }
    const std::string png = read_file(output);
    auto image = ui::decode_image(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
    if (!image || image->frames.front().width != width || image->frames.front().height != height) {
        return {};
    }
    std::vector<std::uint8_t> alpha;
    const auto& bgra = image->frames.front().bgra;
    for (std::size_t i = 3; i < bgra.size(); i += 4) {
        alpha.push_back(bgra[i]);
    }
    return alpha;
}

}  // namespace

int main(int argc, char** argv) {
    std::string rsvg;
    std::string stamp;
    std::vector<std::string> collections;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rsvg" && i + 1 < argc) {
            rsvg = argv[++i];
        } else if (arg == "--stamp" && i + 1 < argc) {
            stamp = argv[++i];
        } else {
            collections.push_back(arg);
        }
    }
    if (rsvg.empty() || stamp.empty() || collections.empty()) {
        std::fprintf(stderr,
                     "usage: check_icons --rsvg <rsvg-convert> --stamp <file> <collection.json>...\n");
        return 2;
    }
    // A folder of this run's own: two builds of one tree may check at the same time.
    const auto folder =
        std::filesystem::path(stamp).parent_path() / ("check_icons.work." + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    int checked = 0;
    int failed = 0;
    for (const std::string& path : collections) {
        auto collection = vemo_ui::components::icon::read_iconify_collection(read_file(path));
        if (!collection) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), collection.error().text().c_str());
            return 1;
        }
        vemo_ui::components::icon::IconifyRegistry registry;
        (void)vemo_ui::components::icon::add_collection(registry, *collection);
        for (const auto& [name, source] : registry.documents) {
            ++checked;
            auto document = ui::SvgDocument::parse(source->text);
            if (!document) {
                std::fprintf(stderr, "%s: does not parse: %s\n", name.c_str(), document.error().c_str());
                ++failed;
                continue;
            }
            // The fitted size, so that both draw the same pixels at the same place.
            const ui::Size size = document->size();
            const float scale = kSide / std::max(size.width, size.height);
            const auto width = static_cast<std::uint32_t>(std::max(1.0f, std::round(size.width * scale)));
            const auto height = static_cast<std::uint32_t>(std::max(1.0f, std::round(size.height * scale)));
            auto ours = document->render_mask(width, height);
            const std::vector<std::uint8_t> theirs =
                reference_alpha(rsvg, folder, source->text, width, height);
            if (!ours || theirs.size() != ours->alpha.size()) {
                std::fprintf(stderr, "%s: %s\n", name.c_str(),
                             !ours ? ours.error().message.c_str() : "rsvg-convert did not draw it");
                ++failed;
                continue;
            }
            std::size_t differing = 0;
            for (std::size_t i = 0; i < theirs.size(); ++i) {
                if (std::abs(int{ours->alpha[i]} - int{theirs[i]}) > kTolerance * 255) {
                    ++differing;
                }
            }
            const double share = static_cast<double>(differing) / static_cast<double>(theirs.size());
            if (share > most_differing(name)) {
                std::fprintf(stderr,
                             "%s: %.1f %% of its pixels differ from rsvg-convert's by more than %.2f\n",
                             name.c_str(), share * 100, kTolerance);
                ++failed;
                if (std::getenv("CHECK_ICONS_DUMP") != nullptr) {
                    for (std::uint32_t y = 0; y < height; ++y) {
                        std::string row;
                        for (std::uint32_t x = 0; x < width; ++x) {
                            const int a = ours->alpha[y * width + x];
                            const int b = theirs[y * width + x];
                            row += std::abs(a - b) > 64 ? (a > b ? '+' : '-')
                                                        : (a > 128 ? '#'
                                                           : a > 0 ? '.'
                                                                   : ' ');
                        }
                        std::fprintf(stderr, "%s\n", row.c_str());
                    }
                }
            }
        }
    }
    std::filesystem::remove_all(folder);
    if (failed > 0) {
        std::fprintf(stderr, "check_icons: %d of %d icons do not draw as rsvg-convert draws them\n", failed,
                     checked);
        return 1;
    }
    std::ofstream(stamp) << checked << " icons checked\n";
    return 0;
}
