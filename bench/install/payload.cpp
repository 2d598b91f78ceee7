/*
 * Generates the deterministic payload that the install benchmark times: a set of synthetic files,
 * a bundle file packed from them, and a plain tree on disk for tar to archive. make_app_files
 * feeds both make_bundle_file and write_tree, so the bundle and the tar payload hold the same
 * bytes. Every random stream starts from a fixed seed, so a recipe and version give the same files
 * on each run. The benchmark reuses its cached bundles while its recipe string matches, so a
 * change to the generated bytes here needs a new string there.
 */
#include "bench/install/payload.hpp"

#include <zstd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <thread>

#include "bench/support/random.hpp"
#include "kavrel-bundle/src/core/paths.hpp"

namespace kavrel::bench {

namespace {

using bundle::Bytes;

constexpr std::string_view kWords[] = {"kavrel", "install",  "folder", "window", "theme",  "button",
                                       "the",    "of",       "and",    "value",  "signal", "render",
                                       "layout", "text",     "image",  "file",   "update", "engine",
                                       "bundle", "manifest", "path",   "error",  "list",   "to"};
constexpr std::string_view kExtensions[] = {".dll", ".dat", ".txt", ".json", ".png", ".pak", ".bin", ".xml"};

// The first draw picks the kind out of 20: 0 to 7 text (40 %), 8 to 14 records (35 %), 15 to 19
// noise (25 %). The kind depends on the seed alone, not on the file's extension.
void fill(Bytes& data, std::uint64_t size, Random& random) {
    data.reserve(size);
    const std::uint64_t kind = random.below(20);
    if (kind < 8) {  // text: words and lines
        while (data.size() < size) {
            const auto word = kWords[random.below(std::size(kWords))];
            data.insert(data.end(), word.begin(), word.end());
            data.push_back(random.below(12) == 0 ? '\n' : ' ');
        }
    } else if (kind < 15) {  // structured binary: records with small fields
        while (data.size() < size) {
            const std::uint64_t record = random.next();
            for (int i = 0; i < 16; ++i) {
                // Four random bytes, then twelve that are the same in every record (28 at i = 4,
                // 41 at i = 15), which gives the compressor repeats to find.
                data.push_back(static_cast<std::uint8_t>(i < 4 ? record >> (8 * i) : (i * 7) & 0x3F));
            }
        }
    } else {  // incompressible: already-compressed assets
        while (data.size() < size) {
            const std::uint64_t word = random.next();
            for (int i = 0; i < 8; ++i) {
                data.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
            }
        }
    }
    // The loops stop only after a whole word, record or 8-byte draw, so they can overshoot; this
    // cuts back to the exact size.
    data.resize(size);
}

}  // namespace

// Sizes come from their own generator, seeded without the version, so both versions have the same
// paths and sizes and differ only in content.
std::vector<bundle::AppFile> make_app_files(const PayloadRecipe& recipe, int version) {
    Random sizes(0x5eed);
    std::vector<double> raw(recipe.count);
    const double low = std::log(256.0);
    const double high = std::log(16.0 * 1024 * 1024);
    for (double& size : raw) {
        // Spreads sizes on a log scale from 256 bytes to 16 MiB; the exponent favours small files:
        // a draw of 0.5 gives about 9.9 KB instead of 64 KiB.
        size = std::exp(low + (high - low) * std::pow(sizes.unit(), 1.6));
    }
    double sum = 0;
    for (const double size : raw) {
        sum += size;
    }
    const double scale = static_cast<double>(recipe.total_bytes) / sum;

    std::vector<bundle::AppFile> files;
    files.reserve(recipe.count);
    for (std::size_t i = 0; i < recipe.count; ++i) {
        std::string path = i == 0
                               ? std::string("bin/app.exe")
                               : "lib" + std::to_string(i % 40) + "/part" + std::to_string(i % 7) + "/file" +
                                     std::to_string(i) + std::string(kExtensions[i % std::size(kExtensions)]);
        // Every tenth file differs in the second version.
        const bool changed = version > 1 && i % 10 == 5;
        // Only changed files (5, 15, 25, ...) get a version-dependent seed; the others repeat
        // version 1 byte for byte.
        Random content(i * 0x9E37u + (changed ? 0xABCDEFull * static_cast<unsigned>(version) : 0));
        Bytes data;
        // Scaling may round down to zero, so each file keeps at least one byte.
        fill(data, static_cast<std::uint64_t>(std::max(1.0, raw[i] * scale)), content);
        files.emplace_back(std::move(path), std::move(data));
    }
    return files;
}

const Bytes& program_bytes() {
    static const Bytes bytes = [] {
        Bytes program(1 << 20);
        Random random(7);
        for (auto& byte : program) {
            byte = static_cast<std::uint8_t>(random.below(64));
        }
        return program;
    }();
    return bytes;
}

// Layout: program bytes, compressed archive, trailer. The manifest entry comes first, and its exe
// is the path make_app_files gives file 0.
Bytes make_bundle_file(const std::vector<bundle::AppFile>& files, int level) {
    Bytes archive;
    constexpr std::string_view manifest =
        "id = \"bench\"\nname = \"Bench\"\nversion = \"1.0\"\nexe = \"bin/app.exe\"\n";
    bundle::write_entry(
        archive, "kavrel.toml",
        bundle::ByteView(reinterpret_cast<const std::uint8_t*>(manifest.data()), manifest.size()));
    for (const auto& file : files) {
        bundle::write_entry(archive, "app/" + std::string(file.path), file.data);
    }
    ZSTD_CCtx* context = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(context, ZSTD_c_nbWorkers, static_cast<int>(std::thread::hardware_concurrency()));
    ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 1);
    // The reader refuses windows above 128 MiB.
    ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, 23);
    Bytes compressed(ZSTD_compressBound(archive.size()));
    const std::size_t size =
        ZSTD_compress2(context, compressed.data(), compressed.size(), archive.data(), archive.size());
    ZSTD_freeCCtx(context);
    if (ZSTD_isError(size)) {
        std::fprintf(stderr, "compression failed: %s\n", ZSTD_getErrorName(size));
        std::exit(1);
    }
    // Must precede make_trailer, which would otherwise be given the unused tail of the worst-case
    // buffer too.
    compressed.resize(size);

    Bytes file = program_bytes();
    file.insert(file.end(), compressed.begin(), compressed.end());
    const auto trailer = bundle::make_trailer(compressed, bundle::kFlagCompressed);
    file.insert(file.end(), trailer.begin(), trailer.end());
    return file;
}

void write_tree(const std::vector<bundle::AppFile>& files, const std::filesystem::path& folder) {
    for (const auto& file : files) {
        const auto path = folder / bundle::path_from_utf8(file.path);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data.data()),
                  static_cast<std::streamsize>(file.data.size()));
    }
}

}  // namespace kavrel::bench
