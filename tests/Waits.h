#pragma once
// Waits of the Qt-side tests. A test waits for an event (a window, a file, a notice, a process's end),
// never for a span of time, and the bound of each wait guards against a hang only: it lies far beyond any
// working run, also under the sanitizers on a slow machine whose cores are busy, so that a correct program
// never fails by being slow. ctest's per-test timeout (tests/CMakeLists.txt) lies beyond it in turn.

#include <QTest>
#include <functional>

namespace lumi::test {

// The bound of every wait for an event, in milliseconds.
inline constexpr int kHangMs = 4 * 60 * 1000;

// Lets events run until Done holds or the hang bound passes; returns Done.
inline bool WaitUntil(const std::function<bool()>& done) { return QTest::qWaitFor(done, kHangMs); }

}  // namespace lumi::test
