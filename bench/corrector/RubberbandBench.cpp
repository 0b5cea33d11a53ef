// One mouse move over a document view with the rubber band's cross-hair on, on a 300 dpi A4 page
// (2480 x 3508, 1 bit) in a 900 x 1200 view, at fit-to-page and at 100 %: the handler's work alone, and
// the handler plus the repaint of the strips it touched; the move with an open polygon's rubber line; and
// a transparent paste placed and dropped.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <memory>

#include "corrector/view/ImageScrollBox.h"
#include "corrector/view/Rubberband.h"

namespace lumi {
namespace {

struct TBenchView {
    std::unique_ptr<TImageScrollBox> view = std::make_unique<TImageScrollBox>();
    TRubberbandMouseHandler* band = nullptr;

    explicit TBenchView(TZoomMode mode, TImageFormat format = pxBilevel) {
        view->resize(900, 1200);
        auto handler = std::make_unique<TRubberbandMouseHandler>(*view);
        band = handler.get();
        view->SetMouseHandler(std::move(handler));
        view->SetZoomMode(mode);
        view->show();
        TDibGraphic page;
        page.NewImage(2480, 3508, format, nullptr, 300, 300);
        page.Fill(kWhite);
        view->AssignGraphic(page);
        QApplication::processEvents();
    }

    void Send(QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QWidget* target = view->viewport();
        QMouseEvent event(type, p, target->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    void Move(int i) { Send(QEvent::MouseMove, QPointF(200 + (i & 255), 300 + (i & 127)), Qt::NoButton, Qt::NoButton); }
    void Click(QPointF p) {
        Send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    }
};

void BM_CrossLineMove(benchmark::State& state) {
    TBenchView bench(static_cast<TZoomMode>(state.range(0)));
    const bool repaint = state.range(1) != 0;
    int i = 0;
    for (auto _ : state) {
        bench.Move(++i);
        if (repaint) QApplication::processEvents();
    }
    state.SetLabel(std::to_string(bench.view->DisplayWidth()) + "x" + std::to_string(bench.view->DisplayHeight()) +
                   (repaint ? " with repaint" : " handler only"));
}
BENCHMARK(BM_CrossLineMove)
    ->ArgsProduct({{zmFitToPage, zmOriginalSize}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The same move with a polygon open: the rubber line follows the pointer as well.
void BM_RubberLineMove(benchmark::State& state) {
    TBenchView bench(zmFitToPage);
    bench.Click({100, 100});
    bench.Click({700, 150});
    bench.Click({650, 900});
    int i = 0;
    for (auto _ : state) {
        bench.Move(++i);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_RubberLineMove)->Unit(benchmark::kMicrosecond);

// A quarter-page paste (1240 x 1754, the page's format) placed and dropped transparently: on a 1-bit
// page the bits are ANDed, on a true-colour page the colours byte by byte; the redraw is included.
void BM_TransparentPasteDrop(benchmark::State& state) {
    const auto format = static_cast<TImageFormat>(state.range(0));
    TBenchView bench(zmFitToPage, format);
    TDibGraphic paste;
    paste.NewImage(1240, 1754, format, nullptr, 300, 300);
    paste.Fill(kWhite);
    for (auto _ : state) {
        bench.view->PasteGraphic(paste);
        bench.band->DropPaste(&bench.band->FloatGraphic());
    }
    state.SetLabel(format == pxBilevel ? "1-bit" : "true colour");
}
BENCHMARK(BM_TransparentPasteDrop)->Arg(pxBilevel)->Arg(pxRgb24)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumi
