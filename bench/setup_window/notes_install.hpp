#pragma once

// The setup window's benchmarks open it on an install of Notes, built in memory.

#include <memory>
#include <utility>

#include "kavrel-bundle/src/format/archive.hpp"
#include "src/main/launch_mode.hpp"

namespace kavrel::bench {

inline LaunchMode notes_install() {
    bundle::Bundle made;
    made.manifest.id = "notes";
    made.manifest.name = "Notes";
    made.manifest.version = "1.2.0";
    made.manifest.exe = "Notes.exe";
    made.manifest.kana = "のーつ";
    made.manifest.publisher = "Example Makers";
    made.manifest.tagline = "Quick notes that stay out of your way";
    made.files.push_back(bundle::AppFile{"Notes.exe", bundle::SharedBytes(bundle::Bytes{'M', 'Z'})});
    return LaunchMode::Install{std::make_shared<const bundle::Bundle>(std::move(made)),
                               bundle::SharedBytes(bundle::Bytes{'M', 'Z'})};
}

}  // namespace kavrel::bench
