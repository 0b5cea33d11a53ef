#pragma once
// Runs a reference tool with an argument list (no shell) and collects what it writes to stdout.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumi::test {

// The full path of Program on PATH, or empty.
inline std::string FindTool(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / program;
        if (!dirs.substr(start, end - start).empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

namespace detail {

// FNV-1a over Bytes, on from Hash.
inline std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t hash = 14695981039346656037u) {
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    return hash;
}

// Where a picture that ImageMagick's convert writes from Args (its last argument, a picture file) is kept
// in the folder LUMI_TOOL_CACHE names, so that the normal and the sanitizer builds' tests, and the tests of
// one build that make the same fixture, turn a page once: the file's name is a hash of the arguments, each
// argument that names a file taken by its contents. Empty where nothing is cached.
inline std::filesystem::path ToolCachePath(const std::vector<std::string>& args) {
    const char* folder = std::getenv("LUMI_TOOL_CACHE");
    if (folder == nullptr || *folder == '\0' || args.size() < 3 || args.front() != "convert") return {};
    const std::filesystem::path out = args.back();
    const std::string ext = out.extension().string();
    if (ext != ".pbm" && ext != ".pgm" && ext != ".ppm" && ext != ".tif" && ext != ".png") return {};
    std::uint64_t hash = Fnv1a(ext);
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        std::error_code error;
        if (std::filesystem::is_regular_file(args[i], error)) {
            std::ifstream in(args[i], std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            hash = Fnv1a(bytes, Fnv1a("file", hash));
        } else {
            hash = Fnv1a(args[i], Fnv1a("arg", hash));
        }
        hash = Fnv1a(std::string_view("\0", 1), hash);
    }
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return std::filesystem::path(folder) / (name + ext);
}

}  // namespace detail

// Stdout of the tool, or nothing when it could not run or did not exit with 0. A picture that convert
// writes is taken from the tool cache where it is there already (see detail::ToolCachePath).
inline std::optional<std::string> RunUncachedTool(const std::vector<std::string>& args);

inline std::optional<std::string> RunTool(const std::vector<std::string>& args) {
    const std::filesystem::path cached = detail::ToolCachePath(args);
    std::error_code error;
    if (!cached.empty() && std::filesystem::copy_file(cached, args.back(), std::filesystem::copy_options::overwrite_existing, error))
        return std::string();
    std::optional<std::string> out = RunUncachedTool(args);
    if (out && out->empty() && !cached.empty()) {
        // Written beside and renamed, so that tests running at once never read half a file.
        std::filesystem::create_directories(cached.parent_path(), error);
        const std::filesystem::path part = cached.string() + "." + std::to_string(getpid()) + ".part";
        if (std::filesystem::copy_file(args.back(), part, std::filesystem::copy_options::overwrite_existing, error))
            std::filesystem::rename(part, cached, error);
    }
    return out;
}

inline std::optional<std::string> RunUncachedTool(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    if (rc == 0) {
        char buf[65536];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (rc != 0) return std::nullopt;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

// The "Compression Scheme" of each directory that tiffinfo lists.
inline std::vector<std::string> TiffCompressions(const std::string& path) {
    std::vector<std::string> schemes;
    const auto out = RunTool({"tiffinfo", path});
    if (!out) return schemes;
    const std::string key = "Compression Scheme: ";
    for (std::size_t at = out->find(key); at != std::string::npos; at = out->find(key, at)) {
        at += key.size();
        schemes.push_back(out->substr(at, out->find('\n', at) - at));
    }
    return schemes;
}

// The skew ImageMagick finds in the first page of File with -deskew 40%, in our sign convention (negative
// for lines that fall to the right); NaN when convert cannot be run.
inline double ImageMagickSkew(const std::string& file) {
    const auto out =
        RunTool({"convert", file + "[0]", "-deskew", "40%", "-format", "%[deskew:angle]", "info:"});
    return out ? std::atof(out->c_str()) : NAN;
}

}  // namespace lumi::test
