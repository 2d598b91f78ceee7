/*
 * Turns failed system calls into error values carrying a kind, an optional code and the text shown
 * to the user. The factories end in one private constructor, so the three parts are set together
 * and no code is stored unless the error came from a number. An errno is first sorted into a kind
 * and then joins the same formatting path as other coded errors, while a bare kind borrows its
 * text from the description table. Numbers that neither mapping lists become the Other kind but
 * keep their code.
 */
#include "kavrel-bundle/src/core/system_error.hpp"

#include <cerrno>
#include <cstring>
#include <string>

namespace kavrel::bundle {

SystemError SystemError::from_code(Kind kind, std::int64_t code, std::string system_message) {
    // The parameter is taken over and extended in place. Code 5 with "Access is denied." becomes
    // "Access is denied. (os error 5)"; an empty message leaves the leading space before the
    // bracket.
    std::string display = std::move(system_message);
    display += " (os error ";
    display += std::to_string(code);
    display += ')';
    return SystemError(kind, code, std::move(display));
}

SystemError SystemError::with_message(Kind kind, std::string message) {
    return SystemError(kind, std::nullopt, std::move(message));
}

SystemError SystemError::of_kind(Kind kind) { return SystemError(kind, std::nullopt, describe(kind)); }

SystemError SystemError::from_errno(int error_number) {
    // The text from strerror is copied into the string parameter at once, since a later strerror
    // call may overwrite the C library's buffer.
    return from_code(kind_of_errno(error_number), error_number, std::strerror(error_number));
}

const char* describe(SystemError::Kind kind) {
    switch (kind) {
        case SystemError::Kind::NotFound:
            return "entity not found";
        case SystemError::Kind::PermissionDenied:
            return "permission denied";
        case SystemError::Kind::AlreadyExists:
            return "entity already exists";
        case SystemError::Kind::InUse:
            return "the file is in use";
        case SystemError::Kind::StorageFull:
            return "no storage space";
        case SystemError::Kind::Other:
            // Leaves the switch for the final return, which also gives a value outside the
            // enumerators a text.
            break;
    }
    return "other error";
}

SystemError::Kind kind_of_windows_code(std::uint32_t code) {
    switch (code) {
        case 2:    // ERROR_FILE_NOT_FOUND
        case 3:    // ERROR_PATH_NOT_FOUND
        case 15:   // ERROR_INVALID_DRIVE
        case 53:   // ERROR_BAD_NETPATH
        case 67:   // ERROR_BAD_NET_NAME
            return SystemError::Kind::NotFound;
        case 5:      // ERROR_ACCESS_DENIED
        case 10013:  // WSAEACCES
            return SystemError::Kind::PermissionDenied;
        case 80:   // ERROR_FILE_EXISTS
        case 183:  // ERROR_ALREADY_EXISTS
            return SystemError::Kind::AlreadyExists;
        case 32:  // ERROR_SHARING_VIOLATION
        case 33:  // ERROR_LOCK_VIOLATION
            return SystemError::Kind::InUse;
        case 39:   // ERROR_HANDLE_DISK_FULL
        case 112:  // ERROR_DISK_FULL
            return SystemError::Kind::StorageFull;
        default:
            return SystemError::Kind::Other;
    }
}

SystemError::Kind kind_of_errno(int error_number) {
    switch (error_number) {
        case ENOENT:
        case ENOTDIR:
            return SystemError::Kind::NotFound;
        case EACCES:
        case EPERM:
            return SystemError::Kind::PermissionDenied;
        case EEXIST:
            return SystemError::Kind::AlreadyExists;
        case EBUSY:
#ifdef ETXTBSY
        // Not every platform defines this macro, so the label is compiled only where it exists.
        case ETXTBSY:
#endif
            return SystemError::Kind::InUse;
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return SystemError::Kind::StorageFull;
        default:
            return SystemError::Kind::Other;
    }
}

}  // namespace kavrel::bundle
