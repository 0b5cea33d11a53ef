#pragma once
// Helpers shared by the tests: the corpus folder, exception messages and temporary folders.

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/TempDir.h"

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

}  // namespace lumi::test
