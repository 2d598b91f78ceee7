/*
 * Stands between the callers of fsops and the platform backend. A call that touches files first
 * builds a Call and offers it to the installed test hook; a fault returned there becomes the
 * platform's error and the backend is not asked, except for a forced full disk, which still writes
 * half. With no hook the call goes straight on. The text, span, joined and create-only writes meet
 * in one helper, and a copy is made of a read and a write, so these reach the hook as the same two
 * operations. Page handling, the in-use probe, name keys and path forms bypass the hook.
 */
#include "kavrel-bundle/src/fsops/fsops.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>

#include "kavrel-bundle/src/fsops/backend.hpp"
#include "kavrel-bundle/src/fsops/faults.hpp"

namespace kavrel::bundle::fsops {

namespace {

// Points at the hook_ member of the live ScopedFaultHook and owns nothing; null means no hook is
// installed.
std::atomic<const FaultHook*> g_hook{nullptr};
// Install compares files on threads of its own; a test's hook is called by one of them at a time.
std::mutex g_hook_calls;

// Call keeps references, so the default destination must be an object that outlives the call; a
// function-local static does.
const std::filesystem::path& no_path() {
    static const std::filesystem::path empty;
    return empty;
}

// The lock is taken only once a hook is found, so calls without one never contend. The mutex isn't
// recursive: a hook that called fsops would try to lock it a second time on the same thread.
std::optional<Fault> forced_fault(Operation operation, const std::filesystem::path& path,
                                  const std::filesystem::path& destination = no_path()) {
    const FaultHook* hook = g_hook.load(std::memory_order_acquire);
    if (hook == nullptr) {
        return std::nullopt;
    }
    const std::lock_guard lock(g_hook_calls);
    return (*hook)(Call{operation, path, destination});
}

std::span<const std::uint8_t> text_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

// hook_ is filled before its address is published, and the exchange pairs with the acquire load in
// forced_fault, so another thread sees a complete hook. The exchange succeeds only from null; a
// second hook ends the process.
ScopedFaultHook::ScopedFaultHook(FaultHook hook) : hook_(std::move(hook)) {
    const FaultHook* expected = nullptr;
    if (!g_hook.compare_exchange_strong(expected, &hook_, std::memory_order_acq_rel)) {
        std::fputs("fsops: a fault hook is already installed; hooks don't nest\n", stderr);
        std::abort();
    }
}

// The store doesn't wait for a call that has already loaded the pointer, so threads using fsops
// must have finished before the hook goes out of scope.
ScopedFaultHook::~ScopedFaultHook() {
    g_hook.store(nullptr, std::memory_order_release);
}

SystemError fault_error(Fault fault) {
    return backend::fault_error(fault);
}

// Shared by the backends, for a file that ends early as well as one that has grown. No system call
// failed here, so there is no errno to carry.
SystemError backend::changed_while_read() {
    return SystemError::with_message(SystemError::Kind::Other, "the file changed size while it was read");
}

Result create_directories(const std::filesystem::path& path) {
    if (const auto fault = forced_fault(Operation::CreateDirectories, path)) {
        return std::unexpected(fault_error(*fault));
    }
    return backend::create_directories(path);
}

Result write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, FileMode mode) {
    const ByteView parts[] = {bytes};
    return write_file_joined(path, parts, mode);
}

namespace {

// Both writes meet the seam as WriteFile calls.
Result write_through_seam(const std::filesystem::path& path, std::span<const ByteView> parts, FileMode mode,
                          backend::Creation creation) {
    if (const auto fault = forced_fault(Operation::WriteFile, path)) {
        if (*fault == Fault::DiskFull) {
            // A full disk stops a write part-way: leave the first half behind, as it would. A new
            // file keeps it too, as a crash part-way would leave it.
            std::size_t total = 0;
            for (const ByteView part : parts) {
                total += part.size();
            }
            std::vector<ByteView> half;
            // Takes bytes from the front until half the total is used up. Parts of 3 and 5 bytes
            // give left = 4: the first is taken whole, the second gives 1 byte, and later parts
            // would add empty views. An odd total rounds down.
            for (std::size_t left = total / 2; const ByteView part : parts) {
                half.push_back(part.first(std::min(left, part.size())));
                left -= half.back().size();
            }
            (void)backend::write_file(path, half, mode, creation);
        }
        // The forced error is returned whatever became of the half write.
        return std::unexpected(fault_error(*fault));
    }
    return backend::write_file(path, parts, mode, creation);
}

}  // namespace

Result write_file_joined(const std::filesystem::path& path, std::span<const ByteView> parts, FileMode mode) {
    return write_through_seam(path, parts, mode, backend::Creation::NewOrExisting);
}

Result create_file_joined(const std::filesystem::path& path, std::span<const ByteView> parts, FileMode mode) {
    return write_through_seam(path, parts, mode, backend::Creation::NewOnly);
}

Result write_file(const std::filesystem::path& path, std::string_view text, FileMode mode) {
    return write_file(path, text_bytes(text), mode);
}

std::expected<SharedBytes, SystemError> read_file(const std::filesystem::path& path) {
    if (const auto fault = forced_fault(Operation::ReadFile, path)) {
        return std::unexpected(fault_error(*fault));
    }
    return backend::read_file(path);
}

std::shared_ptr<std::uint8_t[]> allocate_block(std::size_t size) {
    return backend::allocate_block(size);
}

void discard_pages(ByteView bytes) {
    backend::discard_pages(bytes);
}

bool populate_pages(std::span<std::uint8_t> bytes) {
    return backend::populate_pages(bytes);
}

// The hook sees both paths. When it forces a fault, nothing is moved and no job is posted to the
// release.
Result rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                        BackgroundRelease* release) {
    if (const auto fault = forced_fault(Operation::Rename, from, to)) {
        return std::unexpected(fault_error(*fault));
    }
    return backend::rename_replacing(from, to, release);
}

Result remove_file(const std::filesystem::path& path) {
    if (const auto fault = forced_fault(Operation::RemoveFile, path)) {
        return std::unexpected(fault_error(*fault));
    }
    return backend::remove_file(path);
}

Result remove_empty_directory(const std::filesystem::path& path) {
    if (const auto fault = forced_fault(Operation::RemoveEmptyDirectory, path)) {
        return std::unexpected(fault_error(*fault));
    }
    return backend::remove_empty_directory(path);
}

// The hook sees one call for the whole tree, not one for each entry deleted inside it.
Result remove_tree(const std::filesystem::path& path) {
    if (const auto fault = forced_fault(Operation::RemoveTree, path)) {
        return std::unexpected(fault_error(*fault));
    }
    return backend::remove_tree(path);
}

std::expected<Metadata, SystemError> metadata(const std::filesystem::path& path) {
    if (const auto fault = forced_fault(Operation::Metadata, path)) {
        return std::unexpected(fault_error(*fault));
    }
    return backend::metadata(path);
}

std::expected<std::vector<std::string>, SystemError> list_directory(const std::filesystem::path& path) {
    if (const auto fault = forced_fault(Operation::ListDirectory, path)) {
        return std::unexpected(fault_error(*fault));
    }
    return backend::list_directory(path);
}

// Reaches the hook as a ReadFile of `from`, then a WriteFile of `to`. The content is held in
// memory in between, and a failed read leaves `to` untouched.
Result copy_file(const std::filesystem::path& from, const std::filesystem::path& to, FileMode mode) {
    auto bytes = read_file(from);
    if (!bytes) {
        return std::unexpected(std::move(bytes.error()));
    }
    return write_file(to, *bytes, mode);
}

bool has_content(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    // Which fault was forced doesn't matter: any of them counts as a failed read.
    if (forced_fault(Operation::ReadFile, path)) {
        return false;
    }
    // A plain read through the standard library: it takes the platform's own path form on every
    // build, and a comparison needs nothing of the backend's error reporting.
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        return false;
    }
    char buffer[1 << 16];
    std::size_t at = 0;
    // Never asks for more than is left to compare. For 100000 expected bytes it reads 65536, then
    // 34464. A shorter file cuts a read short, which ends the loop with `at` below the size, and
    // the answer is no.
    while (in && at < bytes.size()) {
        in.read(buffer, static_cast<std::streamsize>(std::min(sizeof buffer, bytes.size() - at)));
        const auto count = static_cast<std::size_t>(in.gcount());
        if (count == 0 || std::memcmp(buffer, bytes.data() + at, count) != 0) {
            return false;
        }
        at += count;
    }
    // Equal so far; the file must also end here.
    return at == bytes.size() && in.peek() == std::ifstream::traits_type::eof();
}

// Not offered to the hook, so a forced InUse on other operations doesn't change this answer.
bool is_in_use(const std::filesystem::path& path) {
    return backend::is_in_use(path);
}

std::string name_key(std::string_view component) {
    return backend::name_key(component);
}

std::uint32_t current_process_id() {
    return backend::current_process_id();
}

std::filesystem::path full_path(const std::filesystem::path& path) {
    if (!path.is_absolute()) {
        return path;
    }
    std::filesystem::path full = backend::full_path(path);
    // A separator at the end names the same folder; the root keeps its own.
    auto text = full.native();
    // Measured before trimming, as the length the loop must not go below: "/" has a root of 1 and
    // stays, while "/a/b/" loses its last character and becomes "/a/b".
    const std::size_t root = full.root_path().native().size();
    while (text.size() > root &&
           (text.back() == '/' || text.back() == std::filesystem::path::preferred_separator)) {
        text.pop_back();
    }
    return text;
}

}  // namespace kavrel::bundle::fsops
