#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "kavrel-bundle/src/format/archive.hpp"

namespace kavrel::bench {

// The benchmark's app: `count` files totalling about `total_bytes`, sizes spread on a log scale,
// a mix of text, structured binary and incompressible bytes, made from a fixed seed. The second
// version changes every tenth file.
struct PayloadRecipe {
    std::size_t count = 5000;
    std::uint64_t total_bytes = 300ull << 20;
    int level = 19;
};

std::vector<bundle::AppFile> make_app_files(const PayloadRecipe& recipe, int version);

// A program file (placeholder program bytes, the archive as one Zstandard frame, the trailer).
bundle::Bytes make_bundle_file(const std::vector<bundle::AppFile>& files, int level);

// The program bytes of make_bundle_file, for the uninstaller.
const bundle::Bytes& program_bytes();

// Writes the files below `folder` as plain files (the tar payload's source).
void write_tree(const std::vector<bundle::AppFile>& files, const std::filesystem::path& folder);

}  // namespace kavrel::bench
