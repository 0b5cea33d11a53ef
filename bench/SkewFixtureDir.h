#pragma once
// The folder the skew benchmarks make their fixtures in: LUMI_SKEW_FIXTURES when set (kept between runs),
// else a temporary one.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/TempDir.h"

namespace lumi::bench {

class TSkewFixtureDir {
public:
    TSkewFixtureDir() {
        if (const char* kept = std::getenv("LUMI_SKEW_FIXTURES")) {
            path_ = kept;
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
