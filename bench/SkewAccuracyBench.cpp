// Accuracy of the skew detection, measured rather than timed (one iteration each; the figures are the
// counters):
//  - BM_SkewSweep: a synthetic A4 page at 300 dpi turned by every 0.05 degree from -5 to +5, measured
//    on the whole page and, as the batch deskew step does, on its middle third; Leptonica's
//    pixFindSkew on the same pages when the build found Leptonica;
//  - BM_SkewOnStaircaseAngles: the page turned by the angles that a search over whole shifts can
//    answer (arctan(1 / (W div (s + 1))) for the shifts s = 4, 8, .. 216 of an A4 width);
//  - BM_SkewImageMagickTurns: the same page turned by ImageMagick (convert -rotate, thresholded back to
//    black and white) by 32 angles evenly from -5 to +5 degrees, measured on the whole page, beside
//    Leptonica;
//  - BM_SkewFontPages: pages of ordinary text set by ImageMagick in a serif and a sans font of this
//    machine (A4, 300 dpi, 11 points, lines 70 rows apart), turned by ImageMagick by 16 angles within
//    +-5 degrees: one line per page with our angle, Leptonica's and ImageMagick's (-deskew 40%), and the
//    mean and largest errors of each;
//  - BM_SkewTitlePage: a sparse title page scanned by others (LUMI_CORPUS_DIR/pdf/2_column_crop_input.pdf,
//    page 1: a title, rules and a few short lines) turned by ImageMagick by 0.5 to 4 degrees either way,
//    measured on the whole page and on its middle third, beside Leptonica and ImageMagick;
//  - BM_SkewTextlessPictures: pictures without lines of text (ImageMagick's logo:, rose:, granite: and
//    plasma:, noise, a ring, the corpus's drawing and photographs), whole and middle third, our angle and
//    the contrast of its peak beside Leptonica's angle and confidence;
//  - BM_SkewKoreanPages, BM_SkewSparseMiddleThirds, BM_SkewOneLineBands: our users' own pages (Korean
//    text in the Nanum faces), the batch's middle third of sparse pages, and one-line regions as Shift+Z
//    measures them (see each);
//  - BM_SkewCorpusScans: the scans of the corpus (LUMI_CORPUS_DIR/scans, grey and colour ones made black
//    and white as MeasureSkew does), one line each with our angle and the contrast of its peak (whole
//    page and middle third), ImageMagick's -deskew 40% and Leptonica's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "bench/BenchPages.h"
#include "bench/PeerSkew.h"
#include "correction/BilevelOps.h"
#include "correction/DeskewTransform.h"
#include "correction/LDLibDeskew.h"
#include "image/Canvas.h"
#include "image/TiffGraphic.h"
#include "image/BuiltInFormats.h"
#include "image/PdfGraphic.h"
#include "image/PnmGraphic.h"
#include "image/Transforms.h"
#include "tests/TempDir.h"
#include "tests/core/ExternalTool.h"
#include "tests/core/FontPage.h"
#include "tests/core/HangulPage.h"
#include "tests/core/SyntheticPage.h"


using namespace lumi;

namespace {

// The middle third of the page in both directions, as the batch deskew step samples it.
void MiddleThird(const TDibGraphic& page, TDibGraphic& third) {
    const int w = page.Width() / 3, h = page.Height() / 3;
    third.NewImage(w, h, pxBilevel, &page.LogPalette(), page.XDpi(), page.YDpi());
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = page.ScanLine(h + y);
        std::uint8_t* dst = third.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const int sx = w + x;
            const int bit = (src[sx >> 3] >> (7 - (sx & 7))) & 1;
            if (bit)
                dst[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
            else
                dst[x >> 3] &= static_cast<std::uint8_t>(~(0x80 >> (x & 7)));
        }
    }
}

using bench::LeptonicaFindSkew;
using bench::TPeerSkew;

double LeptonicaSkew(const TDibGraphic& g) { return LeptonicaFindSkew(g).Angle; }

struct TErrors {
    double Max = 0, Sum = 0;
    int Count = 0;
    void Add(double error) {
        if (std::isnan(error)) return;
        Max = std::max(Max, std::fabs(error));
        Sum += std::fabs(error);
        ++Count;
    }
    double Mean() const { return Count ? Sum / Count : NAN; }
};

void Report(benchmark::State& state, const char* name, const TErrors& e) {
    if (e.Count == 0) return;
    state.counters[std::string(name) + "_max_deg"] = e.Max;
    state.counters[std::string(name) + "_mean_deg"] = e.Mean();
}

void Sweep(benchmark::State& state, const std::vector<double>& angles, bool thirds) {
    const TDeskewTransform deskew;
    const bench::TSampleDeskew sampleDeskew;
    TErrors whole, third, leptonica;
    for (auto _ : state) {
        for (double angle : angles) {
            TDibGraphic turned, sample;
            RotateBWAngleWhite(bench::StraightA4Page(), turned, false, 15.0, angle);
            // Turning by the measured angle undoes the turn: the right answer is -angle.
            const double error = deskew.DetectAngle(turned) + angle;
            if (std::getenv("LUMI_SKEW_VERBOSE")) std::printf("%8.4f %8.4f\n", angle, error);
            whole.Add(error);
            if (thirds) {
                MiddleThird(turned, sample);
                third.Add(sampleDeskew.DetectAngle(sample) + angle);
            }
            leptonica.Add(LeptonicaSkew(turned) + angle);
        }
    }
    Report(state, "ours", whole);
    Report(state, "ours_middle_third", third);
    Report(state, "leptonica", leptonica);
    state.counters["pages"] = static_cast<double>(angles.size());
}

void BM_SkewSweep(benchmark::State& state) {
    std::vector<double> angles;
    for (int k = -100; k <= 100; ++k) angles.push_back(k * 0.05);
    Sweep(state, angles, true);
}
BENCHMARK(BM_SkewSweep)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SkewOnStaircaseAngles(benchmark::State& state) {
    std::vector<double> angles;
    for (int s = 4; s <= 216; s += 4) {
        const double a = std::atan(1.0 / (2480 / (s + 1))) * 180.0 / std::numbers::pi;
        angles.push_back(a);
        angles.push_back(-a);
    }
    Sweep(state, angles, false);
}
BENCHMARK(BM_SkewOnStaircaseAngles)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SkewImageMagickTurns(benchmark::State& state) {
    const test::TTempDir dir;
    const std::string straight = dir.File("straight.pbm");
    {
        TPnmGraphic page;
        page.Assign(&bench::StraightA4Page());
        page.SaveToFile(straight);
    }
    const TDeskewTransform deskew;
    TErrors ours, leptonica;
    for (auto _ : state) {
        for (int k = 0; k < 32; ++k) {
            const double angle = -5.0 + 10.0 * k / 31;
            const std::string turned = dir.File("turned.pbm");
            if (!test::RunTool({"convert", straight, "-background", "white", "-rotate", std::to_string(angle), "-threshold",
                                "50%", "-type", "bilevel", turned})) {
                state.SkipWithError("ImageMagick convert could not turn the page");
                return;
            }
            TPnmGraphic page;
            page.LoadFromFile(turned);
            const double error = deskew.DetectAngle(page) + angle;
            if (std::getenv("LUMI_SKEW_VERBOSE")) std::printf("%8.4f %8.4f\n", angle, error);
            ours.Add(error);
            leptonica.Add(LeptonicaSkew(page) + angle);
        }
    }
    Report(state, "ours", ours);
    Report(state, "leptonica", leptonica);
}
BENCHMARK(BM_SkewImageMagickTurns)->Iterations(1)->Unit(benchmark::kSecond);

// Page by page: the angle each finds on a page turned by Angle, against the right answer -Angle.
struct TPeerTable {
    TErrors Ours, Leptonica, ImageMagick;

    static void Header() {
        std::printf("%-14s %7s %8s %8s %11s %9s %9s %11s\n", "page", "angle", "ours", "Leptonica", "ImageMagick",
                    "ours err", "Lept err", "IM err");
    }
    void Row(const std::string& page, double angle, double ours, double leptonica, double imageMagick) {
        std::printf("%-14s %7.2f %8.3f %8.3f %11.3f %9.3f %9.3f %11.3f\n", page.c_str(), angle, ours, leptonica,
                    imageMagick, ours + angle, leptonica + angle, imageMagick + angle);
        Ours.Add(ours + angle);
        Leptonica.Add(leptonica + angle);
        ImageMagick.Add(imageMagick + angle);
    }
    void Summary(benchmark::State& state, const char* title) const {
        std::printf("%s: mean error ours %.4f, Leptonica %.4f, ImageMagick %.4f; largest ours %.4f, Leptonica %.4f, "
                    "ImageMagick %.4f\n",
                    title, Ours.Mean(), Leptonica.Mean(), ImageMagick.Mean(), Ours.Max, Leptonica.Max, ImageMagick.Max);
        Report(state, "ours", Ours);
        Report(state, "leptonica", Leptonica);
        Report(state, "imagemagick", ImageMagick);
    }
};

// 16 angles within +-5 degrees, not on any regular grid.
const double kTurns[] = {-4.9, -4.3, -3.6, -2.9, -2.2, -1.4, -0.9, -0.3, 0.3, 0.9, 1.4, 2.2, 2.9, 3.6, 4.3, 4.9};

void BM_SkewFontPages(benchmark::State& state) {
    const test::TTempDir dir;
    const TDeskewTransform deskew;
    TPeerTable table;
    for (auto _ : state) {
        TPeerTable::Header();
        for (const char* font : {"DejaVu-Serif", "DejaVu-Sans"}) {
            const std::string straight = dir.File("straight.pbm");
            if (!test::MakeFontPage(straight, font, 11, 70, 45, 80, 500)) {
                state.SkipWithError("ImageMagick convert could not set the page");
                return;
            }
            for (double angle : kTurns) {
                const std::string turned = dir.File("turned.pbm");
                if (!test::TurnWithImageMagick(straight, angle, turned)) {
                    state.SkipWithError("ImageMagick convert could not turn the page");
                    return;
                }
                TPnmGraphic page;
                page.LoadFromFile(turned);
                table.Row(font, angle, deskew.DetectAngle(page), LeptonicaSkew(page), test::ImageMagickSkew(turned));
            }
        }
    }
    table.Summary(state, "font pages");
}
BENCHMARK(BM_SkewFontPages)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SkewTitlePage(benchmark::State& state) {
    const char* corpus = std::getenv("LUMI_CORPUS_DIR");
    if (!corpus) {
        state.SkipWithError("LUMI_CORPUS_DIR not set");
        return;
    }
    const test::TTempDir dir;
    const std::string straight = dir.File("title.pbm");
    {
        TPdfGraphic pdf;
        pdf.LoadFromFile((std::filesystem::path(corpus) / "pdf" / "2_column_crop_input.pdf").string());
        TPnmGraphic page;
        page.Assign(&pdf);
        page.SaveToFile(straight);
    }
    const TDeskewTransform deskew;
    const bench::TSampleDeskew sampleDeskew;
    TPeerTable whole, third;
    for (auto _ : state) {
        std::printf("whole page (Lept conf) and middle third (ours, Leptonica):\n");
        TPeerTable::Header();
        for (double angle : {-4.0, -3.0, -2.0, -1.5, -1.0, -0.5, 0.5, 1.0, 1.5, 2.0, 3.0, 4.0}) {
            const std::string turned = dir.File("turned.pbm");
            if (!test::TurnWithImageMagick(straight, angle, turned)) {
                state.SkipWithError("ImageMagick convert could not turn the page");
                return;
            }
            TPnmGraphic page;
            page.LoadFromFile(turned);
            const TPeerSkew leptonica = LeptonicaFindSkew(page);
            whole.Row("title", angle, deskew.DetectAngle(page), leptonica.Angle, test::ImageMagickSkew(turned));
            TDibGraphic sample;
            MiddleThird(page, sample);
            std::printf("%-14s %7.2f %8.3f %8.3f   (contrast whole %.2f, middle third %.2f; Leptonica's confidence "
                        "%.2f)\n",
                        "  middle 1/3", angle, sampleDeskew.DetectAngle(sample), LeptonicaSkew(sample),
                        deskew.Estimate(page).Contrast, sampleDeskew.Estimate(sample).Contrast, leptonica.Confidence);
            third.Ours.Add(sampleDeskew.DetectAngle(sample) + angle);
            third.Leptonica.Add(LeptonicaSkew(sample) + angle);
        }
    }
    whole.Summary(state, "title page, whole");
    std::printf("title page, middle third: mean error ours %.4f, Leptonica %.4f; largest ours %.4f, Leptonica %.4f\n",
                third.Ours.Mean(), third.Leptonica.Mean(), third.Ours.Max, third.Leptonica.Max);
    Report(state, "ours_middle_third", third.Ours);
}
BENCHMARK(BM_SkewTitlePage)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SkewTextlessPictures(benchmark::State& state) {
    const test::TTempDir dir;
    const std::string corpus = std::getenv("LUMI_CORPUS_DIR") ? std::getenv("LUMI_CORPUS_DIR") : "";
    struct Picture {
        const char* name;
        std::vector<std::string> make;  // ImageMagick's arguments before the output, or a corpus file
    };
    const std::vector<Picture> pictures = {
        {"logo", {"logo:"}},
        {"rose", {"rose:", "-resize", "800%"}},
        {"granite", {"granite:", "-resize", "1000%"}},
        {"plasma", {"-seed", "3", "-size", "1240x1754", "plasma:"}},
        {"noise", {"-seed", "3", "-size", "2480x3508", "xc:gray50", "+noise", "Random"}},
        {"ring", {"-size", "2480x3508", "xc:white", "-fill", "none", "-stroke", "black", "-strokewidth", "12", "-draw",
                  "circle 1240,1754 1240,400"}},
        {"drawing", {corpus + "/scans/jpeg-coded.tif"}},
        {"photo-aerial", {corpus + "/libtiff/deflate-last-strip-extra-data.tiff"}},
        {"photo-cat", {corpus + "/libtiff/ojpeg_zackthecat_subsamp22_single_strip.tiff"}},
        {"shaded", {corpus + "/libtiff/quad-lzw-compat.tiff"}},
    };
    const TDeskewTransform deskew;
    const bench::TSampleDeskew sampleDeskew;
    int turned = 0;
    for (auto _ : state) {
        std::printf("%-14s %8s %8s %10s %8s %10s %10s\n", "picture", "ours", "contrast", "middle 1/3", "contrast",
                    "Leptonica", "Lept conf");
        for (const Picture& picture : pictures) {
            const std::string file = dir.File("picture.pbm");
            std::vector<std::string> args{"convert"};
            args.insert(args.end(), picture.make.begin(), picture.make.end());
            if (args.size() == 2 && args[1].find('/') != std::string::npos) args[1] += "[0]";
            for (const char* a : {"-colorspace", "gray", "-threshold", "50%", "-type", "bilevel"}) args.push_back(a);
            args.push_back(file);
            if (!test::RunTool(args)) {
                std::printf("%-14s (not made)\n", picture.name);
                continue;
            }
            TPnmGraphic page;
            page.LoadFromFile(file);
            TDibGraphic sample;
            MiddleThird(page, sample);
            TSkewEstimate whole, middle;
            middle.Angle = middle.Contrast = NAN;
            try {
                whole = deskew.Estimate(page);
                whole.Angle = deskew.DetectAngle(page);
                middle = sampleDeskew.Estimate(sample);
                middle.Angle = sampleDeskew.DetectAngle(sample);
            } catch (const std::exception&) {
            }
            const TPeerSkew leptonica = LeptonicaFindSkew(page);
            std::printf("%-14s %8.3f %8.2f %10.3f %8.2f %10.3f %10.2f\n", picture.name, whole.Angle, whole.Contrast,
                        middle.Angle, middle.Contrast, leptonica.Angle, leptonica.Confidence);
            turned += whole.Angle != 0.0;
            turned += middle.Angle != 0.0 && !std::isnan(middle.Angle);
        }
    }
    state.counters["turned"] = turned;
}
BENCHMARK(BM_SkewTextlessPictures)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SkewCorpusScans(benchmark::State& state) {
    const char* corpus = std::getenv("LUMI_CORPUS_DIR");
    if (!corpus) {
        state.SkipWithError("LUMI_CORPUS_DIR not set");
        return;
    }
    const TDeskewTransform deskew;
    const bench::TSampleDeskew sampleDeskew;
    for (auto _ : state) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(corpus) / "scans"))
            if (entry.path().extension() == ".tif" || entry.path().extension() == ".jpg") files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        std::printf("%-16s %8s %8s %10s %8s %12s %10s\n", "scan", "ours", "contrast", "middle 1/3", "contrast",
                    "ImageMagick", "Leptonica");
        RegisterBuiltInFormats();
        for (const auto& file : files) {
            TDibGraphic scan;
            try {
                const auto picture = CreateDibGraphicFromFileName(file.string());
                picture->LoadFromFile(file.string());
                TImageFormatTransform toBilevel;
                toBilevel.Format = pxBilevel;
                toBilevel.OptimizePalette = false;
                toBilevel.Dither = false;
                toBilevel.ApplyOnDest(*picture, scan);
            } catch (const std::exception&) {
                continue;
            }
            TDibGraphic third;
            MiddleThird(scan, third);
            TSkewEstimate middle;
            middle.Angle = middle.Contrast = NAN;
            try {
                middle = sampleDeskew.Estimate(third);
                middle.Angle = sampleDeskew.DetectAngle(third);
            } catch (const std::exception&) {
            }
            const TSkewEstimate whole = deskew.Estimate(scan);
            std::printf("%-16s %8.3f %8.2f %10.3f %8.2f %12.3f %10.3f\n", file.filename().c_str(), deskew.DetectAngle(scan),
                        whole.Contrast, middle.Angle, middle.Contrast, test::ImageMagickSkew(file.string()),
                        LeptonicaSkew(scan));
        }
    }
}
BENCHMARK(BM_SkewCorpusScans)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

namespace {

// Korean body text (1.6 times leading) in the Nanum faces of this machine, A4 at 300 and 200 dpi, set by
// ImageMagick, thresholded and turned by 9 angles within +-4.2 degrees: whole page and middle third, ours
// beside Leptonica; a page we decline counts as a decline, not as an error.
void BM_SkewKoreanPages(benchmark::State& state) {
    const test::TTempDir dir;
    const TDeskewTransform deskew;
    for (auto _ : state) {
        std::printf("%-18s %4s %3s %6s %8s %9s %9s %9s %9s %9s\n", "face", "dpi", "pt", "pages", "declined",
                    "mean err", "max err", "1/3 mean", "1/3 max", "Lept max");
        for (const char* face : {"NanumMyeongjo", "NanumGothic", "NanumBarunGothic"}) {
            if (!test::HasNanumFont(face)) continue;
            for (int dpi : {300, 200})
                for (int points : {10, 12, 16}) {
                    const int width = dpi == 300 ? 2480 : 1654, height = dpi == 300 ? 3508 : 2339;
                    const int lines = (height - 2 * dpi * 20 / 25) * 72 * 10 / (16 * points * dpi);
                    const std::string grey = dir.File("page.pgm"), bw = dir.File("page.pbm");
                    if (!test::MakeHangulPage(grey, face, dpi, points, lines, width, height, points * 5) ||
                        !test::TurnGreyAndThreshold(grey, 0.0, bw)) {
                        state.SkipWithError("ImageMagick convert could not set the page");
                        return;
                    }
                    TPnmGraphic page;
                    page.LoadFromFile(bw);
                    TErrors ours, third, leptonica;
                    int declined = 0, pages = 0;
                    for (double angle : {-4.2, -3.3, -2.1, -1.1, -0.5, 0.6, 1.6, 2.7, 3.5}) {
                        TDibGraphic turned, sample;
                        RotateBWAngleWhite(page, turned, false, 15.0, angle);
                        MiddleThird(turned, sample);
                        for (const TDibGraphic* g : {&turned, &sample}) {
                            const double found = deskew.DetectAngle(*g);
                            ++pages;
                            if (found == 0.0)
                                ++declined;
                            else
                                (g == &turned ? ours : third).Add(found + angle);
                        }
                        leptonica.Add(LeptonicaSkew(turned) + angle);
                    }
                    std::printf("%-18s %4d %3d %6d %8d %9.4f %9.4f %9.4f %9.4f %9.4f\n", face, dpi, points, pages,
                                declined, ours.Mean(), ours.Max, third.Mean(), third.Max, leptonica.Max);
                    state.counters[std::string(face) + "_" + std::to_string(dpi) + "_declined"] += declined;
                }
        }
    }
}
BENCHMARK(BM_SkewKoreanPages)->Iterations(1)->Unit(benchmark::kSecond);

// Middle thirds of sparse pages, as the batch samples them: a poem of 16 short lines set at the left (only
// line ends reach the middle third), turned by 7 angles, and the music page bois-2 of the corpus turned
// by -0.4 degree, its sample also moved by 8 and 16 rows. An answer within 0.15 degree or a decline is
// right; the counter "wrong" counts the others.
void BM_SkewSparseMiddleThirds(benchmark::State& state) {
    const test::TTempDir dir;
    const TDeskewTransform deskew;
    const bench::TSampleDeskew sampleDeskew;
    int wrong = 0, declined = 0, answered = 0;
    const auto judge = [&](const char* name, double angle, const TDibGraphic& sample, double right) {
        const double found = sampleDeskew.DetectAngle(sample);
        const TSkewEstimate e = sampleDeskew.Estimate(sample);
        const double lept = LeptonicaSkew(sample);
        std::printf("%-10s %6.2f %8.3f %8.3f (contrast %.2f, spread %.3f) Leptonica %8.3f\n", name, angle, right, found,
                    e.Contrast, e.Spread, lept);
        if (found == 0.0)
            ++declined;
        else
            ++answered;
        wrong += found != 0.0 && std::fabs(found - right) > 0.15;
    };
    for (auto _ : state) {
        std::printf("%-10s %6s %8s %8s\n", "sample", "turn", "right", "ours");
        if (test::HasNanumFont("NanumMyeongjo")) {
            std::vector<std::string> args{"convert", "-density", "300", "-font", test::NanumFont("NanumMyeongjo"),
                                          "-pointsize", "12", "-background", "white", "-gravity", "northwest"};
            const std::vector<std::string> words = test::KoreanWords();
            for (int n = 0; n < 16; ++n)
                args.push_back("label:" + words[3 * n] + " " + words[3 * n + 1] + " " + words[3 * n + 2] + " " +
                               words[3 * n + 3]);
            for (const char* a : {"-extent", "1400x80", "-append", "-gravity", "northwest", "-extent",
                                  "2480x3508-300-900", "-colorspace", "gray", "-threshold", "50%", "-type", "bilevel"})
                args.push_back(a);
            args.push_back(dir.File("poem.pbm"));
            if (test::RunTool(args)) {
                TPnmGraphic poem;
                poem.LoadFromFile(dir.File("poem.pbm"));
                for (double angle : {-3.3, -2.1, -1.2, -0.5, 0.2, 0.5, 0.8}) {
                    TDibGraphic page, sample;
                    RotateBWAngleWhite(poem, page, false, 15.0, angle);
                    MiddleThird(page, sample);
                    judge("poem", angle, sample, -angle);
                }
            }
        }
        if (const char* corpus = std::getenv("LUMI_CORPUS_DIR")) {
            TTiffGraphic scan;
            scan.LoadFromFile((std::filesystem::path(corpus) / "scans" / "bois-2.tif").string());
            TDibGraphic page;
            RotateBWAngleWhite(scan, page, false, 15.0, -0.4);
            const double whole = deskew.DetectAngle(page);
            for (int moved : {0, 8, 16}) {
                const int w = page.Width() / 3, h = page.Height() / 3;
                TDibGraphic sample;
                sample.NewImage(w, h, pxBilevel, &page.LogPalette(), page.XDpi(), page.YDpi());
                sample.Canvas().BitBlt(0, 0, w, h, page, w, h + moved);
                judge(moved == 0 ? "bois-2" : moved == 8 ? "bois-2 +8" : "bois-2 +16", -0.4, sample, whole);
            }
        }
    }
    state.counters["wrong"] = wrong;
    state.counters["declined"] = declined;
    state.counters["answered"] = answered;
}
BENCHMARK(BM_SkewSparseMiddleThirds)->Iterations(1)->Unit(benchmark::kSecond);

// One line of Myeongjo text (letters 64 pixels high) turned by +2.5, +0.7 and -1.5 degrees and cut to
// bands 1500 wide and 60 to 220 high, measured as Shift+Z measures a region (MeasureRegionSkew), beside
// Leptonica on the same band. Right: within 0.3 degree, or 0.
void BM_SkewOneLineBands(benchmark::State& state) {
    if (!test::HasNanumFont("NanumMyeongjo")) {
        state.SkipWithError("fonts-nanum not installed");
        return;
    }
    const test::TTempDir dir;
    int wrong = 0, declined = 0;
    for (auto _ : state) {
        const std::string line = dir.File("line.pgm"), turnedFile = dir.File("turned.pbm");
        if (!test::MakeHangulLine(line, "NanumMyeongjo", 64, 1500, 400)) {
            state.SkipWithError("ImageMagick convert could not set the line");
            return;
        }
        std::printf("%6s %6s %8s %10s\n", "turn", "height", "ours", "Leptonica");
        for (double turn : {2.5, 0.7, -1.5}) {
            if (!test::TurnGreyAndThreshold(line, turn, turnedFile, 1500, 400)) return;
            TPnmGraphic turned;
            turned.LoadFromFile(turnedFile);
            for (int height : {60, 90, 150, 170, 190, 220}) {
                TDibGraphic band, work;
                band.NewImage(1500, height, pxBilevel, &turned.LogPalette(), 300, 300);
                band.Canvas().BitBlt(0, 0, 1500, height, turned, 0, (400 - height) / 2);
                const double found = MeasureRegionSkew(band, &work);
                std::printf("%6.2f %6d %8.3f %10.3f\n", turn, height, found, LeptonicaSkew(band));
                declined += found == 0.0;
                wrong += found != 0.0 && std::fabs(found + turn) > 0.3;
            }
        }
    }
    state.counters["wrong"] = wrong;
    state.counters["declined"] = declined;
}
BENCHMARK(BM_SkewOneLineBands)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
