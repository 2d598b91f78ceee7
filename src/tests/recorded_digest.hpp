#pragma once

#include "src/elevate/own_bundle.hpp"

namespace kavrel::testing {

// Stands for start-up's record of the bundle digest while a test starts elevated runs.
class RecordedDigest {
  public:
    explicit RecordedDigest(const bundle::Sha256Digest& digest = {}) { record_own_bundle_digest(digest); }
    ~RecordedDigest() { record_own_bundle_digest(std::nullopt); }
    RecordedDigest(const RecordedDigest&) = delete;
    RecordedDigest& operator=(const RecordedDigest&) = delete;
};

}  // namespace kavrel::testing
