#pragma once

// The manifest record the reader's and writer's tests start from.

#include "kavrel-bundle/src/format/manifest.hpp"

namespace kavrel::bundle::testing {

// The four required keys and nothing else; every other field keeps its default.
inline Manifest minimal_record() {
    Manifest manifest;
    manifest.id = "demo";
    manifest.name = "Demo";
    manifest.version = "1.0.0";
    manifest.exe = "Demo.exe";
    return manifest;
}

}  // namespace kavrel::bundle::testing
