#pragma once
// The memory limits every target runs under unless the command line sets its own. A single allocation
// above the largest the readers may make (an image of the largest page, 768 MB; libtiff's 1 GB cap)
// means a bound is missing, and libFuzzer reports it as a finding instead of the machine swapping.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lumi::fuzz {

// The pixel bytes of all pages that a target loads at once.
constexpr std::uint64_t kMaxLoadedPagesBytes = std::uint64_t{1} << 30;

// Adds -malloc_limit_mb and -rss_limit_mb to the arguments when they are not given.
inline void AddMemoryLimits(int* argc, char*** argv) {
    static std::vector<std::string> storage;
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    bool malloc = false, rss = false;
    for (int i = 1; i < *argc; ++i) {
        malloc = malloc || std::strncmp((*argv)[i], "-malloc_limit_mb=", 17) == 0;
        rss = rss || std::strncmp((*argv)[i], "-rss_limit_mb=", 14) == 0;
    }
    storage.reserve(2);
    if (!malloc) storage.emplace_back("-malloc_limit_mb=1100");
    if (!rss) storage.emplace_back("-rss_limit_mb=3072");
    for (std::string& s : storage) args.push_back(s.data());
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
}

}  // namespace lumi::fuzz
