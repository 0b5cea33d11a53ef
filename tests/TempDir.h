#pragma once
// A temporary folder for a test or benchmark (no test framework needed).

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace lumi::test {

// A fresh temporary folder, removed with everything in it when the object goes.
class TTempDir {
public:
    TTempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumi-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TTempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace lumi::test
