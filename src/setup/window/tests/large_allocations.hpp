#pragma once

// Counts the heap blocks of at least a given size that are alive at once, through the test
// program's own operator new and delete: how many full-size copies of a picture exist while a
// window is made from it. One counter at a time.

#include <cstddef>

namespace kavrel::testing {

class LargeAllocations {
  public:
    // Counts from now on every block of `bytes` or more, until destroyed.
    explicit LargeAllocations(std::size_t bytes);
    ~LargeAllocations();
    LargeAllocations(const LargeAllocations&) = delete;
    LargeAllocations& operator=(const LargeAllocations&) = delete;

    // Counted blocks not yet freed, and the most there were at any moment.
    std::size_t alive() const;
    std::size_t peak() const;
};

}  // namespace kavrel::testing
