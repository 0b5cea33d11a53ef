#pragma once
// The folder a skew benchmark makes its fixtures in: a folder of its own (Bench) in LUMI_SKEW_FIXTURES when
// that is set (kept between runs), else a temporary one. Each benchmark has its own, so that two of them
// that name a fixture alike never read each other's.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/TempDir.h"

namespace lumi::bench {

class TSkewFixtureDir {
public:
    explicit TSkewFixtureDir(const char* bench) {
        if (const char* kept = std::getenv("LUMI_SKEW_FIXTURES")) {
            path_ = std::filesystem::path(kept) / bench;
            std::filesystem::create_directories(path_);
        } else {
            path_ = temp_.Path();
        }
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    test::TTempDir temp_;
    std::filesystem::path path_;
};

}  // namespace lumi::bench
