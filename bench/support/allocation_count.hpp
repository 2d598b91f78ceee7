#pragma once

#include <cstdint>

namespace kavrel::bench {

// A benchmark that links bench_allocations (or bench_allocations_and_bytes) replaces the global
// operator new and delete with ones that count, so these see every allocation of the process.

// Allocations made so far.
std::uint64_t allocations();

// Bytes held now, as the allocator counts them (usable size). Only bench_allocations_and_bytes
// keeps this figure: the extra work on every allocation would show in the timings of the others.
std::int64_t live_bytes();

}  // namespace kavrel::bench
