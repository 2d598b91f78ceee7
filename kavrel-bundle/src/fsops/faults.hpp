#pragma once

// The fault seam: a test installs a hook that sees every fsops call before the backend does and may
// make it fail with the error the platform would give. Production code never installs one; with no
// hook the seam costs one atomic load per call.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "kavrel-bundle/src/core/system_error.hpp"

namespace kavrel::bundle::fsops {

enum class Operation : std::uint8_t {
    CreateDirectories,
    WriteFile,
    ReadFile,
    Rename,
    RemoveFile,
    RemoveEmptyDirectory,
    RemoveTree,
    Metadata,
    ListDirectory,
};

enum class Fault : std::uint8_t {
    InUse,             // as a running program or a file held open without sharing
    PermissionDenied,  // access denied
    DiskFull,          // a forced WriteFile writes half the bytes first, as a full disk would
};

// One call as the hook sees it. `destination` is the target of a rename (and of a copy's write),
// else empty.
struct Call {
    Operation operation;
    const std::filesystem::path& path;
    const std::filesystem::path& destination;
};

using FaultHook = std::function<std::optional<Fault>(const Call& call)>;

// Installs a hook for its lifetime; hooks don't nest. Not for production code. Calls reach the hook
// one at a time, though not always from the thread that installed it; a hook must not call fsops.
class ScopedFaultHook {
  public:
    explicit ScopedFaultHook(FaultHook hook);
    ~ScopedFaultHook();
    ScopedFaultHook(const ScopedFaultHook&) = delete;
    ScopedFaultHook& operator=(const ScopedFaultHook&) = delete;

  private:
    FaultHook hook_;
};

// The error a forced fault yields on this platform.
SystemError fault_error(Fault fault);

}  // namespace kavrel::bundle::fsops
