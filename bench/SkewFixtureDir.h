#pragma once
// The folder a skew benchmark makes its fixtures in: a folder of its own (Bench) in LUMI_SKEW_FIXTURES when
// that is set (kept between runs), else a temporary one. Each benchmark has its own, so that two of them
// that name a fixture alike never read each other's.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/TempDir.h"
#include "tests/core/ExternalTool.h"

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

// Makes File by convert with Args (its arguments after its name; File is added last) unless File is there
// already; a run cut short leaves no File behind. convert may end with a warning (a glyph its font lacks)
// after writing the picture whole: that picture is kept.
inline bool MakeWithConvert(const std::string& file, std::vector<std::string> args) {
    if (std::filesystem::exists(file)) return true;
    args.insert(args.begin(), "convert");
    args.push_back(file + ".part.pnm");
    if (!test::RunTool(args) && !std::filesystem::exists(file + ".part.pnm")) return false;
    std::filesystem::rename(file + ".part.pnm", file);
    return true;
}

}  // namespace lumi::bench
