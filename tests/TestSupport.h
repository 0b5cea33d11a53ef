#pragma once
// Helpers shared by the tests: the corpus folder and temporary folders.

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <string>

namespace lumi::test {

// The folder of real files made by others; tests that need it skip where it is absent.
inline std::filesystem::path CorpusDir() { return LUMI_CORPUS_DIR; }

#define LUMI_REQUIRE_CORPUS()                                                          \
    do {                                                                               \
        if (!std::filesystem::is_directory(::lumi::test::CorpusDir()))                 \
            GTEST_SKIP() << "corpus folder not found: " << ::lumi::test::CorpusDir();  \
    } while (0)

// The message of the exception F raises; empty when it raises none.
inline std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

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
