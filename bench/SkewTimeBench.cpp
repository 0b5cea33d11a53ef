// The time of the skew search beside Leptonica's pixFindSkew on the same 1-bit pages, side by side in one
// run: A4 text pages at 300 and 600 dpi turned by 2 degrees, Korean body text at 300 dpi, and every scan
// of the corpus (LUMI_CORPUS_DIR/scans, as MeasureSkew reads it in black and white). Leptonica's page is
// made once, outside the timing. BM_SkewTime/<page>/Ours and /Lept; the ratio is Ours over Lept.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <algorithm>
#include <string>
#include <vector>

#include "bench/BenchPages.h"
#include "correction/DeskewTransform.h"
#include "correction/LDLibDeskew.h"
#include "image/BuiltInFormats.h"
#include "tests/core/SyntheticPage.h"

#ifdef LUMI_HAVE_LEPTONICA
#include <leptonica/allheaders.h>
#endif

using namespace lumi;

namespace {

// The names of the timed pages: the made ones, then the corpus's scans.
std::vector<std::string> PageNames() {
    std::vector<std::string> names{"A4_300", "A4_600", "Korean_300"};
    const char* corpus = std::getenv("LUMI_CORPUS_DIR");
    if (corpus == nullptr) return names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(corpus) / "scans", error))
        if (const std::string ext = entry.path().extension().string(); ext == ".tif" || ext == ".jpg")
            names.push_back(entry.path().filename().string());
    return names;
}

// The 1-bit page of a name, made or read once on first use; empty where it cannot be.
const TDibGraphic& TimedPage(const std::string& name) {
    static std::map<std::string, TDibGraphic> made;
    const auto [at, fresh] = made.try_emplace(name);
    TDibGraphic& page = at->second;
    if (!fresh) return page;
    if (name == "A4_300") {
        page.Assign(&bench::TurnedA4Page());
    } else if (name == "A4_600") {
        TDibGraphic straight;
        lumi::test::MakeTextPage(straight, 2 * bench::kA4Width, 2 * bench::kA4Height, 600, 1);
        RotateBWAngleWhite(straight, page, false, 15.0, 2.0);
    } else if (name == "Korean_300") {
        page.Assign(&bench::TurnedKoreanA4Page());
    } else {
        RegisterBuiltInFormats();
        const std::string file = (std::filesystem::path(std::getenv("LUMI_CORPUS_DIR")) / "scans" / name).string();
        try {
            auto scan = CreateDibGraphicFromFileName(file);
            scan->LoadFromFile(file);
            MeasureSkew(*scan, &page);  // the black-and-white copy that the search reads
        } catch (const std::exception&) {
            page.ReleaseImage();
        }
    }
    return page;
}

#ifdef LUMI_HAVE_LEPTONICA
struct TPixDeleter {
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using TPix = std::unique_ptr<PIX, TPixDeleter>;

// The page's dark pixels as Leptonica holds them, 1 for black.
TPix ToPix(const TDibGraphic& g) {
    const TPaletteEntry& entry0 = g.LogPalette().palPalEntry[0];
    const std::uint32_t flip = entry0.peRed == 0 && entry0.peGreen == 0 && entry0.peBlue == 0 ? ~0u : 0u;
    TPix pix(pixCreate(g.Width(), g.Height(), 1));
    const int wpl = pixGetWpl(pix.get());
    l_uint32* data = pixGetData(pix.get());
    for (int y = 0; y < g.Height(); ++y)
        for (int i = 0; i < wpl; ++i) {
            std::uint32_t v = 0;
            std::memcpy(&v, g.ScanLine(y) + 4 * i, std::min<std::size_t>(4, g.BytesPerScanLine() - 4 * i));
            data[static_cast<std::size_t>(y) * wpl + i] = __builtin_bswap32(v) ^ flip;
        }
    return pix;
}
#endif

const bool kRegistered = [] {
    for (const std::string& name : PageNames()) {
        benchmark::RegisterBenchmark(("BM_SkewTime/" + name + "/Ours").c_str(), [name](benchmark::State& state) {
            const TDibGraphic& page = TimedPage(name);
            if (page.IsEmpty()) return state.SkipWithError("page not made");
            const TDeskewTransform deskew;
            for (auto _ : state) benchmark::DoNotOptimize(deskew.DetectAngle(page));
        })->Unit(benchmark::kMillisecond);
#ifdef LUMI_HAVE_LEPTONICA
        benchmark::RegisterBenchmark(("BM_SkewTime/" + name + "/Lept").c_str(), [name](benchmark::State& state) {
            const TDibGraphic& page = TimedPage(name);
            if (page.IsEmpty()) return state.SkipWithError("page not made");
            setMsgSeverity(L_SEVERITY_NONE);
            const TPix pix = ToPix(page);
            for (auto _ : state) {
                l_float32 angle = 0, conf = 0;
                benchmark::DoNotOptimize(pixFindSkew(pix.get(), &angle, &conf));
            }
        })->Unit(benchmark::kMillisecond);
#endif
    }
    return true;
}();

}  // namespace
