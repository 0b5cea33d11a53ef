// Every correction key of the main window, from the key press to the rebuilt display of the left pane, on
// a 300 dpi A4 page turned by 1.5 degrees: black and white (Group 4) and true colour. The page is put
// back (untimed) before each press.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "bench/corrector/BenchWindow.h"

namespace lumi {
namespace {

using bench::TWindow;

void BM_CommandKey(benchmark::State& state, bool colour, int key) {
    TWindow w(colour);
    for (auto _ : state) {
        state.PauseTiming();
        w.Restore();
        state.ResumeTiming();
        w.Press(key);
    }
    const TDibGraphic& page = w.Window->ImageScrollBox1->Graphic();
    state.SetLabel(std::to_string(page.Width()) + "x" + std::to_string(page.Height()));
}

const struct TRegistration {
    TRegistration() {
        const std::pair<const char*, int> keys[] = {
            {"Z_deskew", Qt::Key_Z},      {"X_despeckle", Qt::Key_X}, {"F_darken", Qt::Key_F},
            {"L_lighten", Qt::Key_L},     {"C_centre", Qt::Key_C},    {"V_border", Qt::Key_V},
            {"Enter_crop", Qt::Key_Return}, {"G_fit", Qt::Key_G},     {"T_paper", Qt::Key_T},
            {"B_enlarge", Qt::Key_B},     {"N_shrink", Qt::Key_N},    {"1_turn270", Qt::Key_1},
            {"2_turn90", Qt::Key_2},      {"3_turn180", Qt::Key_3},   {"R_rotate", Qt::Key_R},
            {"E_rotate", Qt::Key_E},      {"Slash_grey", Qt::Key_Slash},
        };
        for (bool colour : {false, true})
            for (const auto& [name, key] : keys)
                benchmark::RegisterBenchmark(
                    (std::string("BM_CommandKey/") + (colour ? "colour/" : "bw/") + name).c_str(),
                    [colour, key = key](benchmark::State& s) { BM_CommandKey(s, colour, key); })
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.3);
    }
} registration;

}  // namespace
}  // namespace lumi
