// Runs the skew search over a folder of turned pages and regions through the three roads the programs
// take (Z on the whole page, the batch step's middle third, Shift+Z on a region) and Leptonica's
// pixFindSkew on the same images, and writes one answer file per road and reader, lines "FILE ANSWER", for
// a scorer that judges each answer by the skew it leaves.
//   lumi_skewset SETDIR OUTDIR [THREADS]
// Files under a folder named "regions" are regions; every other file is a page. Writes, in OUTDIR:
// ours_z, ours_third, ours_region, lept_z, lept_third, lept_region (every reading) and leptc_* (the readings
// Leptonica is confident of, else 0), and diag.tsv with the search's estimate of each (and, for a region,
// whether its edge cuts a line and the slope of a whole line's outline).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/PeerSkew.h"
#include "correction/DeskewTransform.h"
#include "correction/LDLibDeskew.h"
#include "image/BuiltInFormats.h"
#include "image/Canvas.h"
#include "image/DibGraphic.h"
#include "image/Transforms.h"

using namespace lumi;
namespace fs = std::filesystem;

namespace {

constexpr double kConfident = 3.0;  // Leptonica's own least confidence for a reading it stands by

// The middle third of the page in both directions, as the batch deskew step samples it.
void MiddleThird(const TDibGraphic& page, TDibGraphic& third) {
    const int w = page.Width() / 3, h = page.Height() / 3;
    third.NewImage(w, h, page.ImageFormat(), &page.LogPalette(), page.XDpi(), page.YDpi());
    third.Canvas().BitBlt(0, 0, w, h, page, w, h);
}

struct TAnswers {
    double Ours = 0, Lept = 0, LeptConf = 0;
    TSkewEstimate Estimate;
    bool Cut = false;                 // a region whose edge cuts a line
    std::optional<TLineOutline> Line;  // a whole line's outline
};

TAnswers Region(const TDibGraphic& region) {
    TAnswers a;
    TDibGraphic measured, work;
    measured.Assign(&region);
    if (measured.Height() > measured.Width()) {
        TRotateTransform quarter;
        quarter.Angle = 90.0;
        quarter.Apply(measured);
    }
    const TRegionReading reading = ReadRegionSkew(measured, &work);
    a.Ours = RegionAnswer(reading);
    const bench::TPeerSkew peer = bench::LeptonicaFindSkew(work.IsEmpty() ? measured : work);
    a.Lept = std::isnan(peer.Angle) ? 0 : peer.Angle;
    a.LeptConf = peer.Confidence;
    a.Estimate = reading.Estimate;
    a.Cut = reading.Cut;
    a.Line = reading.Line;
    return a;
}

TAnswers Whole(const TDibGraphic& page) {
    TAnswers a;
    TDibGraphic work;
    a.Ours = MeasureSkew(page, &work);
    const bench::TPeerSkew peer = bench::LeptonicaFindSkew(work);
    a.Lept = std::isnan(peer.Angle) ? 0 : peer.Angle;
    a.LeptConf = peer.Confidence;
    a.Estimate = TDeskewTransform().Estimate(work);
    return a;
}

TAnswers Third(const TDibGraphic& page) {
    TAnswers a;
    TDibGraphic work, third;
    MeasureSkew(page, &work);  // the black-and-white copy
    MiddleThird(work, third);
    TDeskewTransform deskew;
    deskew.EdgesCut = true;
    deskew.Road = kSampleRoad;
    a.Ours = deskew.DetectAngle(third);
    const bench::TPeerSkew peer = bench::LeptonicaFindSkew(third);
    a.Lept = std::isnan(peer.Angle) ? 0 : peer.Angle;
    a.LeptConf = peer.Confidence;
    a.Estimate = deskew.Estimate(third);
    return a;
}

std::string DiagOf(const char* road, const std::string& file, const TAnswers& a) {
    const TSkewEstimate& e = a.Estimate;
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s\t%s\t%.4f\t%.4f\t%.3f\t%.4f\t%.3f\t%d\t%.3f\t%.4f\t%.4f\t%d\t%d\t%.4f\t%d\n", road,
                  file.c_str(), a.Ours, a.Lept, a.LeptConf, e.Angle, e.Contrast, e.Bands, e.Rival, e.Fitted, e.Spread,
                  e.Strips, a.Cut ? 1 : 0, a.Line ? a.Line->Angle : std::nan(""), a.Line ? a.Line->Span : 0);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SETDIR OUTDIR [THREADS]\n", argv[0]);
        return 2;
    }
    RegisterBuiltInFormats();
    const fs::path set = argv[1], out = argv[2];
    const unsigned threads = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : std::thread::hardware_concurrency();
    fs::create_directories(out);
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(set))
        if (entry.is_regular_file() && (entry.path().extension() == ".tif" || entry.path().extension() == ".tiff"))
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());

    const char* names[] = {"ours_z", "ours_third", "ours_region", "lept_z", "lept_third", "lept_region",
                           "leptc_z", "leptc_third", "leptc_region"};
    std::vector<std::ofstream> outs;
    for (const char* n : names) outs.emplace_back(out / n);
    std::ofstream diag(out / "diag.tsv");
    diag << "road\tfile\tours\tlept\tleptconf\tpeak\tcontrast\tbands\trival\tfitted\tspread\tstrips\tcut\tline\tspan\n";
    std::mutex lock;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; (i = next++) < files.size();) {
            const std::string& file = files[i];
            try {
                auto page = CreateDibGraphicFromFileName(file);
                page->LoadFromFile(file);
                const auto write = [&](int road, const char* roadName, const TAnswers& a) {
                    const std::lock_guard hold(lock);
                    outs[road] << file << ' ' << a.Ours << '\n';
                    outs[road + 3] << file << ' ' << a.Lept << '\n';
                    outs[road + 6] << file << ' ' << (a.LeptConf >= kConfident ? a.Lept : 0.0) << '\n';
                    diag << DiagOf(roadName, file, a);
                };
                if (file.find("/regions/") != std::string::npos) {
                    write(2, "region", Region(*page));
                } else {
                    write(0, "z", Whole(*page));
                    write(1, "third", Third(*page));
                }
            } catch (const std::exception& e) {
                const std::lock_guard hold(lock);
                std::fprintf(stderr, "%s: %s\n", file.c_str(), e.what());
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < std::max(1u, threads); ++t) pool.emplace_back(work);
    for (auto& t : pool) t.join();
    return 0;
}
