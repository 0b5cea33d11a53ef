// Entry of the benchmarks of Lumidoc's units: a private settings store and runtime folder and one
// application object on the offscreen platform, then the registered benchmarks.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/qt/Application.h"

namespace {

std::string MakeTempFolder(const char* tag) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string("lumi-bench-") + tag + "-XXXXXX")).string();
    return mkdtemp(pattern.data());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string config = MakeTempFolder("config");
    const std::string runtime = MakeTempFolder("runtime");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    {
        lumi::TLumiApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    std::error_code ec;
    std::filesystem::remove_all(config, ec);
    std::filesystem::remove_all(runtime, ec);
    return 0;
}
