#pragma once
// Runs a reference tool with an argument list (no shell) and collects what it writes to stdout.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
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

// Stdout of the tool, or nothing when it could not run or did not exit with 0.
inline std::optional<std::string> RunTool(const std::vector<std::string>& args) {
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
