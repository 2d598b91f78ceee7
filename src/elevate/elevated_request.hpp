#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "kavrel-bundle/src/system/sha256.hpp"

namespace kavrel {

// What the elevated child is asked to do.
class ElevatedRequest {
  public:
    // Always for everyone on the PC.
    struct Install {
        std::filesystem::path folder;
        bool start_menu = true;
        bool desktop = false;
        bool update = false;
        bool operator==(const Install&) const = default;
    };
    // Never removes the app's data folders.
    struct Uninstall {
        std::filesystem::path folder;
        bool operator==(const Uninstall&) const = default;
    };
    using Value = std::variant<Install, Uninstall>;

    template <class T>
    requires std::is_constructible_v<Value, T&&> ElevatedRequest(T&& value)
        : value_(std::forward<T>(value)) {}  // NOLINT(google-explicit-constructor)

    const Value& value() const { return value_; }
    const std::filesystem::path& folder() const;
    bool is_install() const { return std::holds_alternative<Install>(value_); }

    bool operator==(const ElevatedRequest&) const = default;

  private:
    Value value_;
};

// The elevated child's command line, once recognised.
struct ElevatedArguments {
    ElevatedRequest request;
    std::filesystem::path report;
    bundle::Sha256Digest digest{};  // the digest of the bundle file the parent read
    bool operator==(const ElevatedArguments&) const = default;
};

// The request, report path and digest when the arguments (without the program path) hold the
// complete grammar: the first "--elevated", directly followed by "install" or "uninstall", with
// "--dir" and "--report" after it, each followed by an absolute path, and "--digest" followed by 64
// lower-case hexadecimal digits. Nothing otherwise: an ordinary start.
std::optional<ElevatedArguments> parse_elevated_args(std::span<const std::string> arguments);

// Whether a command-line value names an absolute path on this platform: in the Windows sense on
// Windows (see below), a path from the root on POSIX, where the host world's paths live.
bool is_absolute_argument(std::string_view text);

// A drive letter, a colon and a separator, or a UNC or device path ("\\server\share", "\\?\...",
// "\\.\..."), with "/" and "\" alike.
bool is_windows_absolute_path(std::string_view text);

}  // namespace kavrel
