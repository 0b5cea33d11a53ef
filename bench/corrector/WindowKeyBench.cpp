// A correction key in the real main window, from the key event to the end of the next paint of the pane
// it changed: the deskew key (Z) on A4 pages turned by 1.5 degrees at 300 and 600 dpi, black and white
// and true colour. The page is put back (untimed) before each press; the window keeps its undo copy and
// display copy from one press to the next, as it does while the operator works.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <string>

#include <sys/resource.h>

#include "bench/corrector/BenchWindow.h"

namespace lumi {
namespace {

using bench::TWindow;

// Counts the paint events that reach a widget.
class TPaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints;
        return QObject::eventFilter(watched, event);
    }
};

constexpr qint64 kPaintTimeoutMs = 20000;

// Page faults of the process so far: each is a fresh page of memory the kernel had to find and clear.
long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

void BM_WindowKeyToPaint(benchmark::State& state, bool colour, int dpi, int key) {
    TWindow w(colour, dpi);
    QWidget* viewport = w.Window->ActiveView()->viewport();
    TPaintCounter counter;
    viewport->installEventFilter(&counter);
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.Restore();
        const int before = counter.Paints;
        const long faultsBefore = PageFaults();
        state.ResumeTiming();
        w.Press(key);
        // The paint runs inside the event processing that delivers it, so it has ended when the call
        // that saw it returns.
        QElapsedTimer bound;
        bound.start();
        while (counter.Paints == before && bound.elapsed() < kPaintTimeoutMs) QApplication::processEvents();
        if (counter.Paints == before) {
            state.SkipWithError("the pane was not painted");
            break;
        }
        faults += PageFaults() - faultsBefore;
    }
    state.counters["faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
    viewport->removeEventFilter(&counter);
    const TDibGraphic& page = w.Window->ActiveView()->Graphic();
    state.SetLabel(std::to_string(page.Width()) + "x" + std::to_string(page.Height()));
}

const struct TRegistration {
    TRegistration() {
        for (int dpi : {300, 600})
            for (bool colour : {false, true})
                benchmark::RegisterBenchmark(
                    ("BM_WindowKeyToPaint/Z_deskew/" + std::string(colour ? "colour/" : "bw/") + std::to_string(dpi))
                        .c_str(),
                    [colour, dpi](benchmark::State& s) { BM_WindowKeyToPaint(s, colour, dpi, Qt::Key_Z); })
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.5);
    }
} registration;

}  // namespace
}  // namespace lumi
