#pragma once
// Runs a piece of a test in a child process whose address space may grow by a given number of bytes
// only: a loader that would take more memory than that fails there instead of taking it. Or one whose
// processor time is capped: work that would never end fails there instead of hanging the test. Under the
// sanitizers, whose shadow memory needs an unbounded address space, the memory cap cannot be set: the child
// then runs uncapped, and a test whose file would be read whole without the cap skips
// (LUMI_REQUIRE_MEMORY_CAP).

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

#include "tests/Sanitizers.h"

#ifdef LUMI_SANITIZED
#define LUMI_REQUIRE_MEMORY_CAP() GTEST_SKIP() << "no address-space cap under the sanitizers"
#else
#define LUMI_REQUIRE_MEMORY_CAP() \
    do {                          \
    } while (0)
#endif

namespace lumi::test {

// The address space the process holds now, in bytes.
inline std::uint64_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// What F returned, run in a child process after Limit has set the child's limits (Limit False: F is not
// run and the answer is "(no cap)"); a child that ends in any other way gives "(child ended abnormally)".
inline std::string RunInChild(const std::function<bool()>& limit, const std::function<std::string()>& f) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "(no pipe)";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::string result = limit() ? f() : "(no cap)";
        for (std::size_t done = 0; done < result.size();) {
            const ssize_t n = write(pipeEnds[1], result.data() + done, result.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "(child ended abnormally)";
    return result;
}

// What F returned, run in a child process capped at the address space in use plus Extra bytes (where a
// cap can be set); a child that ends in any other way gives "(child ended abnormally)".
inline std::string RunUnderMemoryCap(std::uint64_t extra, const std::function<std::string()>& f) {
    return RunInChild(
        [extra] {
#ifdef LUMI_SANITIZED
            static_cast<void>(extra);
            return true;
#else
            const rlimit cap{AddressSpaceInUse() + extra, AddressSpaceInUse() + extra};
            return setrlimit(RLIMIT_AS, &cap) == 0;
#endif
        },
        f);
}

// What F returned, run in a child process that may use Seconds of processor time: work that would never
// end ends the child there instead ("(child ended abnormally)").
inline std::string RunUnderCpuCap(rlim_t seconds, const std::function<std::string()>& f) {
    return RunInChild(
        [seconds] {
            const rlimit cap{seconds, seconds};
            return setrlimit(RLIMIT_CPU, &cap) == 0;
        },
        f);
}

}  // namespace lumi::test
