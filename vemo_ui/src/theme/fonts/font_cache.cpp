/*
 * Finds the cache folder, names a face's file, and reads or writes that file. The folder comes
 * from an environment lookup passed in by the caller, and the file name from the family's slug and
 * the weight. Reading checks size and signature and deletes what fails, while writing goes through
 * a randomly named sibling that is renamed into place. The functions share no state, and file
 * system errors come back as none or false.
 */
#include "vemo_ui/src/theme/fonts/font_cache.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include <fmt/format.h>

#include "ui/core/fnv1a.hpp"

namespace vemo_ui::theme::fonts {
namespace {

constexpr std::size_t max_slug_length = 100;

bool is_ascii_alphanumeric(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::optional<std::filesystem::path> absolute_variable(const EnvironmentLookup& environment,
                                                       std::string_view name) {
    std::optional<std::filesystem::path> value = environment(name);
    if (!value || value->empty() || !value->is_absolute()) {
        return std::nullopt;
    }
    return value;
}

// The suffix is added to the whole file name, so the sibling stays in the target's folder and the
// later rename never crosses file systems. The 64-bit random tag keeps two writers of the same
// face from writing to one temporary file.
std::filesystem::path sibling_path(const std::filesystem::path& path) {
    std::random_device random;
    const std::uint64_t tag = (std::uint64_t{random()} << 32) | random();
    std::filesystem::path sibling = path;
    sibling += fmt::format(".{:016x}.part", tag);
    return sibling;
}

}  // namespace

std::optional<std::filesystem::path> process_environment(std::string_view name) {
#ifdef _WIN32
    const std::wstring wide(name.begin(), name.end());  // the names asked for are ASCII
    const wchar_t* value = _wgetenv(wide.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::filesystem::path(value);
#else
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    const std::string_view text(value);
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
#endif
}

std::optional<std::filesystem::path> font_cache_folder(const EnvironmentLookup& environment) {
    // The same order is tried on every platform, with no conditional compilation, so a
    // LOCALAPPDATA that is set and absolute wins outside Windows too.
    std::optional<std::filesystem::path> base = absolute_variable(environment, "LOCALAPPDATA");
    if (!base) {
        base = absolute_variable(environment, "XDG_CACHE_HOME");
    }
    if (!base) {
        base = absolute_variable(environment, "HOME");
        if (base) {
            *base /= ".cache";
        }
    }
    if (!base) {
        return std::nullopt;
    }
    return *base / "vemo-ui" / "fonts";
}

std::string font_slug(std::string_view family) {
    std::string slug;
    bool plain = true;  // letters, digits and spaces only
    for (const char byte : family) {
        const auto c = static_cast<unsigned char>(byte);
        if (is_ascii_alphanumeric(c)) {
            slug += byte;
            continue;
        }
        if (c != ' ') {
            plain = false;
        }
        // UTF-8 continuation bytes have the form 10xxxxxx. In "é" (C3 A9) the byte C3 writes the
        // "-" and A9 is skipped, so one character gives one "-".
        if ((c & 0xC0) == 0x80) {
            continue;  // the rest of a character already written as "-"
        }
        slug += '-';
    }
    if (plain && slug.size() <= max_slug_length) {
        return slug;
    }
    // The suffix is nine characters, "-" and eight hexadecimal digits, which leaves at most 91 for
    // the stem: 150 letters become 91 + 9 = 100. The hash covers the uncut family, so names that
    // differ only past the cut still differ.
    const std::string hash = fmt::format("-{:08x}", ui::fnv1a_32(family));
    slug.resize(std::min(slug.size(), max_slug_length - hash.size()));
    return slug + hash;
}

std::string font_file_name(std::string_view family, std::uint16_t weight) {
    return fmt::format("{}-{}.ttf", font_slug(family), weight);
}

bool has_font_signature(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) {
        return false;
    }
    const std::string_view tag(reinterpret_cast<const char*>(bytes.data()), 4);
    // The first tag needs its explicit length: it begins with a zero byte, and a view built from
    // the bare literal would be empty.
    return tag == std::string_view("\x00\x01\x00\x00", 4) || tag == "OTTO" || tag == "true" ||
           tag == "ttcf" || tag == "wOFF" || tag == "wOF2";
}

std::optional<std::vector<std::uint8_t>> read_cached_face(const std::filesystem::path& path) {
    std::error_code error;
    // A missing path or a folder leaves here, before the removal below, so only regular files are
    // ever deleted.
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    std::optional<std::vector<std::uint8_t>> face;
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (!error && size <= max_face_bytes) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        if (!in.bad() && has_font_signature(bytes)) {
            face = std::move(bytes);
        }
    }
    if (!face) {
        std::filesystem::remove(path, error);
    }
    return face;
}

bool write_cached_face(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::error_code error;
    // A bare file name has an empty parent path, so "." stands in for the folder to create.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::filesystem::create_directories(folder, error);
    if (error) {
        return false;
    }
    const std::filesystem::path sibling = sibling_path(path);
    {
        std::ofstream out(sibling, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a late write error shows in the stream's state before the
        // rename. A failed open is caught by the same check.
        out.close();
        if (!out) {
            std::filesystem::remove(sibling, error);
            return false;
        }
    }
    std::filesystem::rename(sibling, path, error);
    if (error) {
        std::filesystem::remove(sibling, error);
        return false;
    }
    return true;
}

}  // namespace vemo_ui::theme::fonts
