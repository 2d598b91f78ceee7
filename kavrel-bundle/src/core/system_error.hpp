#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kavrel::bundle {

// What a failed system or file-system operation yields. Callers test the kind; the display text is
// what reaches the user.
class SystemError {
public:
    enum class Kind : std::uint8_t {
        NotFound,
        PermissionDenied,
        AlreadyExists,
        InUse,
        StorageFull,
        Other,
    };

    // An error from an operating-system code: displays "<message> (os error <code>)".
    static SystemError from_code(Kind kind, std::int64_t code, std::string system_message);
    // An error with a message of its own, shown alone.
    static SystemError with_message(Kind kind, std::string message);
    // A bare kind, shown as the kind's description ("permission denied").
    static SystemError of_kind(Kind kind);

    // The POSIX errno of a failed call, with the C library's message.
    static SystemError from_errno(int error_number);

    Kind kind() const { return kind_; }
    const std::optional<std::int64_t>& code() const { return code_; }
    const std::string& display() const { return display_; }

    bool operator==(const SystemError&) const = default;

private:
    SystemError(Kind kind, std::optional<std::int64_t> code, std::string display)
        : kind_(kind), code_(code), display_(std::move(display)) {}

    Kind kind_;
    std::optional<std::int64_t> code_;
    std::string display_;
};

// The description a bare kind displays.
const char* describe(SystemError::Kind kind);

// The kind of a Windows error code (2, 3, 15, 53, 67: not found; 5, 10013: permission denied; ...).
SystemError::Kind kind_of_windows_code(std::uint32_t code);

// The kind of a POSIX errno value.
SystemError::Kind kind_of_errno(int error_number);

}  // namespace kavrel::bundle
