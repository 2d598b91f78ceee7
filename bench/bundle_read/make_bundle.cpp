#include "bench/bundle_read/make_bundle.hpp"

#include <zstd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "bench/support/random.hpp"
#include "kavrel-bundle/src/format/archive.hpp"

namespace kavrel::bench {

namespace fs = std::filesystem;
using bundle::Bytes;
using bundle::ByteView;

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
// 200 MiB of app files in three kinds.
constexpr std::uint64_t kTextBytes = 80 * kMiB;
// The three kinds add up to 80 + 70 + 50 = 200 MiB. Each generator stops exactly on its share.
constexpr std::uint64_t kBinaryBytes = 70 * kMiB;
constexpr std::uint64_t kIncompressibleBytes = 50 * kMiB;
// Random bytes placed before the archive in the bundle file. They count towards file_size, not
// towards decoded_size.
constexpr std::uint64_t kProgramBytes = 2 * kMiB;
// Change this when the recipe changes, so an old cache is made again.
constexpr std::string_view kRecipe = "bundle_read recipe 1";

constexpr std::string_view kManifest =
    "id = \"bench\"\n"
    "name = \"Bench\"\n"
    "version = \"1.0\"\n"
    "exe = \"bin/bench.exe\"\n";

// A size between `low` and `high`, spread evenly on a log scale as file sizes are.
std::uint64_t file_size(Random& random, std::uint64_t low, std::uint64_t high) {
    // Interpolates between the logarithms, so equal steps of unit() multiply the size by equal
    // factors. For 2 KiB to 2 MiB, a unit() of 0.5 gives about 64 KiB, where a linear spread would
    // give about 1 MiB.
    const double l = std::log(static_cast<double>(low));
    const double h = std::log(static_cast<double>(high));
    return static_cast<std::uint64_t>(std::exp(l + (h - l) * random.unit()));
}

// The files so far with a running total of their data, paths not counted. Each generator sets its
// goal relative to that total, so it adds its own share whatever came before.
struct AppFiles {
    std::vector<bundle::AppFile> files;
    std::uint64_t bytes = 0;

    void add(std::string path, Bytes data) {
        // The size has to be read before the move below takes the data away.
        bytes += data.size();
        files.push_back({std::move(path), std::move(data)});
    }
};

// Builds 4,000 words of one to four syllables. Repeats are kept: there are just 24 different
// one-syllable words.
std::vector<std::string> make_vocabulary(Random& random) {
    static constexpr std::array<std::string_view, 24> syllables = {
        "ka", "ver", "lin", "to", "ra", "ste", "mo",  "de", "qui", "an",  "sol", "pe",
        "ri", "bu",  "ten", "ex", "al", "no",  "gra", "fi", "us",  "con", "ma",  "ly"};
    std::vector<std::string> words(4000);
    for (std::string& word : words) {
        const std::uint64_t count = 1 + random.below(4);
        for (std::uint64_t i = 0; i < count; ++i) {
            word += syllables[random.below(syllables.size())];
        }
    }
    return words;
}

// Frequent words often, rare words seldom, roughly as in real text.
const std::string& some_word(Random& random, const std::vector<std::string>& words) {
    // Cubing pulls the index towards the front of the list: with 4,000 words, a u of 0.5 gives
    // 0.125 x 4000 = word 500. The list must not be empty, and u must stay below 1 or the index
    // would pass the end.
    const double u = random.unit();
    return words[static_cast<std::size_t>(u * u * u * static_cast<double>(words.size()))];
}

Bytes prose(Random& random, const std::vector<std::string>& words, std::uint64_t size) {
    std::string text;
    // The slack holds the last word, which may run past `size`, so the text doesn't reallocate at
    // the end.
    text.reserve(size + 64);
    std::size_t line = 0;
    while (text.size() < size) {
        std::string word = some_word(random, words);
        if (random.below(12) == 0) {
            word += random.below(3) == 0 ? "." : ",";
        }
        // The space added below isn't part of this sum: at 70 characters a word of 8 still fits,
        // and the line ends up 79 long.
        if (line + word.size() > 78) {
            text += '\n';
            line = 0;
        } else if (line > 0) {
            text += ' ';
            ++line;
        }
        text += word;
        line += word.size();
    }
    // The loop overshoots by up to a word. Cutting back, even inside a word, gives exactly the
    // size that the caller's total relies on.
    text.resize(size);
    return Bytes(text.begin(), text.end());
}

// Writes lines shaped like script code, not code that parses: a closing brace can come at depth 0,
// and the final cut can fall anywhere. Depth stays between 0 and 6, so indentation is at most 24
// spaces.
Bytes source_code(Random& random, const std::vector<std::string>& words, std::uint64_t size) {
    std::string text;
    text.reserve(size + 128);
    int depth = 0;
    while (text.size() < size) {
        text.append(static_cast<std::size_t>(depth) * 4, ' ');
        switch (random.below(5)) {
            case 0:
                text += "function " + some_word(random, words) + "(" + some_word(random, words) + ") {\n";
                depth = std::min(depth + 1, 6);
                break;
            case 1:
                text += "}\n";
                depth = std::max(depth - 1, 0);
                break;
            case 2:
                text += "const " + some_word(random, words) + " = " + std::to_string(random.below(100000)) +
                        ";\n";
                break;
            // Takes both 3 and 4, so calls get two of the five values and the other line kinds one
            // each.
            default:
                text += some_word(random, words) + "." + some_word(random, words) + "(" +
                        some_word(random, words) + ", \"" + some_word(random, words) + "\");\n";
                break;
        }
    }
    text.resize(size);
    return Bytes(text.begin(), text.end());
}

void add_text(AppFiles& out, Random& random) {
    const std::vector<std::string> words = make_vocabulary(random);
    const std::uint64_t goal = out.bytes + kTextBytes;
    for (int index = 0; out.bytes < goal; ++index) {
        // The last file is trimmed to what is left, so the loop ends exactly on the goal. With
        // 5,000 bytes to go, a draw of 64 KiB becomes 5,000. The loop condition keeps the
        // remainder above zero, so no file is empty.
        const std::uint64_t size = std::min(file_size(random, 2048, 2 * kMiB), goal - out.bytes);
        if (index % 2 == 0) {
            out.add("docs/page" + std::to_string(index) + ".txt", prose(random, words, size));
        } else {
            out.add("resources/app/module" + std::to_string(index) + ".js", source_code(random, words, size));
        }
    }
}

// Real machine code: the system's own libraries and programs, in name order.
std::vector<fs::path> system_binaries() {
    std::vector<fs::path> found;
    for (const char* folder : {"/usr/lib/x86_64-linux-gnu", "/usr/bin", "/usr/lib"}) {
        std::error_code error;
        // With an error code, a folder that can't be opened gives an empty range instead of an
        // exception. The iterator doesn't enter subfolders, which is why the library folder below
        // /usr/lib is listed by itself.
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            std::error_code status_error;
            if (entry.is_symlink(status_error) || !entry.is_regular_file(status_error)) {
                continue;
            }
            const auto size = entry.file_size(status_error);
            if (!status_error && size >= 4096 && size <= 32 * kMiB) {
                found.push_back(entry.path());
            }
        }
    }
    // Directory order is unspecified. Sorting whole paths gives the same list on each run while
    // the system's files stay the same.
    std::sort(found.begin(), found.end());
    return found;
}

void add_binaries(AppFiles& out, Random& random) {
    const std::uint64_t goal = out.bytes + kBinaryBytes;
    for (const fs::path& path : system_binaries()) {
        if (out.bytes >= goal) {
            break;
        }
        std::ifstream in(path, std::ios::binary);
        Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.eof() || data.empty()) {
            continue;
        }
        data.resize(std::min<std::uint64_t>(data.size(), goal - out.bytes));
        out.add("bin/" + path.filename().string(), std::move(data));
    }
    // A machine with few binaries: tables of small numbers, which compress about as well.
    for (int index = 0; out.bytes < goal; ++index) {
        Bytes data(std::min(file_size(random, 64 * 1024, 4 * kMiB), goal - out.bytes));
        for (std::size_t i = 0; i < data.size(); ++i) {
            // About one byte in four is random; the others follow their position and repeat every
            // 61 bytes, so position 130 holds 8. The repeats give the compressor matches, and the
            // random bytes keep breaking them up.
            data[i] = static_cast<std::uint8_t>(random.below(4) == 0 ? random.next() : i % 61);
        }
        out.add("bin/generated" + std::to_string(index) + ".dll", std::move(data));
    }
}

// Compressed media and archives look like random bytes to a compressor.
void add_incompressible(AppFiles& out, Random& random) {
    static constexpr std::array<std::string_view, 3> extensions = {".png", ".jpg", ".zip"};
    const std::uint64_t goal = out.bytes + kIncompressibleBytes;
    for (int index = 0; out.bytes < goal; ++index) {
        Bytes data(std::min(file_size(random, 256 * 1024, 8 * kMiB), goal - out.bytes));
        for (std::uint8_t& byte : data) {
            byte = static_cast<std::uint8_t>(random.next());
        }
        // Just the names look like media: the extension cycles with the index, so asset4 is a
        // .jpg, and the content has no file header.
        out.add("media/asset" + std::to_string(index) + std::string(extensions[index % 3]), std::move(data));
    }
}

Bytes random_bytes(Random& random, std::uint64_t size) {
    Bytes data(size);
    for (std::uint8_t& byte : data) {
        byte = static_cast<std::uint8_t>(random.next());
    }
    return data;
}

std::expected<Bytes, std::string> compress(ByteView archive, int level) {
    ZSTD_CCtx* context = ZSTD_createCCtx();
    if (context == nullptr) {
        return std::unexpected("no memory for a compression context");
    }
    ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, level);
    // Adds a checksum of the decoded content to the frame, which a decoder can verify, so checking
    // it is part of decompression work.
    ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
    // Ignored by a library built without threads; the frame is the same either way, one frame.
    ZSTD_CCtx_setParameter(context, ZSTD_c_nbWorkers, static_cast<int>(std::thread::hardware_concurrency()));
    // The bound is the worst case for this input size, so a single call has room even if nothing
    // compresses. The buffer is cut to the real size afterwards.
    Bytes out(ZSTD_compressBound(archive.size()));
    const std::size_t size = ZSTD_compress2(context, out.data(), out.size(), archive.data(), archive.size());
    // Freed before the result is checked, so both returns below leave no context behind. `size`
    // holds either a byte count or an error code and must pass ZSTD_isError before it is used as a
    // length.
    ZSTD_freeCCtx(context);
    if (ZSTD_isError(size)) {
        return std::unexpected(std::string("compression failed: ") + ZSTD_getErrorName(size));
    }
    out.resize(size);
    return out;
}

std::expected<void, std::string> write_file(const fs::path& path, ByteView data) {
    // The temporary file sits beside its target, so the rename stays on one filesystem and the
    // final name doesn't show a half-written file.
    const fs::path temporary = path.string() + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        // Flushing brings out errors of buffered writes, such as a full disk, before the rename. A
        // failed open is caught here too, as the stream is already in a failed state. The
        // enclosing block then closes the file.
        if (!out.flush()) {
            return std::unexpected("can't write " + temporary.string());
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        return std::unexpected("can't rename " + temporary.string() + ": " + error.message());
    }
    return {};
}

// Three lines: recipe, level, then four numbers. cached_bundle reads them back in this order, so
// the two must change together.
std::string key_text(int level, const BenchBundle& made) {
    std::ostringstream key;
    key << kRecipe << "\nlevel " << level << "\n"
        << made.file_size << " " << made.archive_size << " " << made.decoded_size << " " << made.entries
        << "\n";
    return key.str();
}

// The cached bundle, when its key says it was made by this recipe and its files are whole.
std::optional<BenchBundle> cached_bundle(const fs::path& cache, int level) {
    std::ifstream in(cache / "bundle.key");
    std::string recipe, level_line;
    BenchBundle made{cache / "bundle.bin", cache / "archive.zst"};
    if (!std::getline(in, recipe) || !std::getline(in, level_line) ||
        !(in >> made.file_size >> made.archive_size >> made.decoded_size >> made.entries)) {
        return std::nullopt;
    }
    std::error_code error;
    // A missing file needs no check of its own: file_size then returns the largest value of its
    // type, which doesn't match the recorded size. Contents aren't compared, and the decoded size
    // and entry count are taken from the key as they stand.
    if (recipe != kRecipe || level_line != "level " + std::to_string(level) ||
        fs::file_size(made.file, error) != made.file_size ||
        fs::file_size(made.archive, error) != made.archive_size) {
        return std::nullopt;
    }
    return made;
}

}  // namespace

std::expected<BenchBundle, std::string> ensure_bench_bundle(const fs::path& cache, int level) {
    // The benchmark calls this in a child process to build, then again in the parent. The second
    // call has to end here, or the parent would hold the whole archive and raise the starting
    // memory of its children.
    if (auto cached = cached_bundle(cache, level)) {
        return *cached;
    }
    std::error_code error;
    fs::create_directories(cache, error);
    if (error) {
        return std::unexpected("can't create " + cache.string() + ": " + error.message());
    }

    const auto start = std::chrono::steady_clock::now();
    const auto seconds_so_far = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // The seed is fixed, and the order of use is part of the recipe: text, binaries, media, icon,
    // program bytes. Reordering these steps changes the bundle, so kRecipe must change with it.
    Random random(20240601);
    AppFiles app;
    add_text(app, random);
    add_binaries(app, random);
    add_incompressible(app, random);
    std::printf("bundle: %zu app files generated in %.1f s; compressing at level %d on every core\n",
                app.files.size(), seconds_so_far(), level);
    // Compression can take long, and output that doesn't go to a terminal would otherwise sit in
    // the buffer until later.
    std::fflush(stdout);

    const Bytes icon = random_bytes(random, 16 * 1024);
    const std::string_view manifest = kManifest;
    Bytes archive;
    // Room for all data plus 64 bytes a file for what an entry adds, so that a buffer of some 200
    // MiB needn't grow and be copied.
    archive.reserve(app.bytes + app.files.size() * 64 + icon.size() + 4096);
    bundle::write_entry(archive, "kavrel.toml",
                        ByteView(reinterpret_cast<const std::uint8_t*>(manifest.data()), manifest.size()));
    bundle::write_entry(archive, "brand/icon.png", icon);
    for (const bundle::AppFile& file : app.files) {
        bundle::write_entry(archive, "app/" + std::string(file.path), file.data);
    }
    BenchBundle made{cache / "bundle.bin", cache / "archive.zst"};
    made.decoded_size = archive.size();
    // The two extra entries are the manifest and the icon.
    made.entries = app.files.size() + 2;
    // Releases about 200 MiB of file data, already copied into the archive, before compression
    // allocates its own buffers. The file count above has to be taken first.
    app = {};

    auto compressed = compress(archive, level);
    if (!compressed) {
        return std::unexpected(compressed.error());
    }
    archive = {};
    // Counted from `start`, so this time includes generating the files.
    std::printf("bundle: compressed in %.1f s\n", seconds_so_far());
    Bytes file = random_bytes(random, kProgramBytes);
    // The archive begins right after the 2 MiB of program bytes, and the trailer, made from the
    // compressed bytes, comes last.
    file.insert(file.end(), compressed->begin(), compressed->end());
    const auto trailer = bundle::make_trailer(*compressed, bundle::kFlagCompressed);
    file.insert(file.end(), trailer.begin(), trailer.end());
    made.file_size = file.size();
    made.archive_size = compressed->size();

    // The bare archive holds the same bytes as the one inside the bundle, so the command-line
    // tools are timed on the same data as the reader.
    for (const auto& [path, data] :
         {std::pair{made.file, ByteView(file)}, std::pair{made.archive, ByteView(*compressed)}}) {
        if (auto written = write_file(path, data); !written) {
            return std::unexpected(written.error());
        }
    }
    // Written last: in an empty cache, a run that stops before this point leaves no key, and the
    // next call builds again.
    const std::string key = key_text(level, made);
    if (auto written = write_file(cache / "bundle.key",
                                  ByteView(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()));
        !written) {
        return std::unexpected(written.error());
    }
    return made;
}

}  // namespace kavrel::bench
