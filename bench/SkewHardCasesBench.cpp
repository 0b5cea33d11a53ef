// The skew answers where a search is easily fooled, measured rather than timed (one iteration; the figures
// are the counters and a summary line per kind). Every fixture is made here by ImageMagick or drawn:
//  - one-line regions as Shift+Z measures them (MeasureRegionSkew): a line of Hangul (NanumMyeongjo,
//    NanumGothic) or Latin (DejaVu Serif, Sans) text turned by ImageMagick by 10 angles within +-4.8
//    degrees, cut to regions 600, 1000, 1500 and 2400 wide at three places along it; "whole" regions hold
//    the line with 8 to 45 rows of white above and below, "cut" regions have their top or bottom edge
//    through the line and white for the rest of 160 to 250 rows. A whole region is straightened when the
//    answer is within 0.3 degree; a cut one may also be left as it is;
//  - sparse pages (A4, 300 dpi, Hangul at 11 points: a letter of 11 short lines, an address block, a poem
//    of 16 short lines, a two-column list) turned by 10 angles, measured whole (Z) and on their middle
//    third (the batch step); right within 0.15 degree or left as they are;
//  - blank pages with a dark scanner edge (a band along the top, a left edge whose inner side leans,
//    a bottom band), halftone screens of a photograph-like field at several angles and pitches, and line
//    charts: whole and middle third, right only when left as they are.
// A wrong answer is one turned the wrong way or left more than the tolerance off.
// LUMI_SKEW_FIXTURES names a folder that keeps the made fixtures from one run to the next.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchPages.h"
#include "correction/DeskewTransform.h"
#include "correction/LDLibDeskew.h"
#include "image/Canvas.h"
#include "image/PnmGraphic.h"
#include "tests/TempDir.h"
#include "tests/core/ExternalTool.h"
#include "bench/SkewFixtureDir.h"
#include "tests/core/FontPage.h"
#include "tests/core/HangulPage.h"
#include "tests/core/SyntheticPage.h"

using namespace lumi;

namespace {

using TFixtureDir = bench::TSkewFixtureDir;

bool TurnAndThreshold(const std::string& in, double angle, const std::string& out, int width, int height) {
    if (std::filesystem::exists(out)) return true;
    if (!test::TurnGreyAndThreshold(in, angle, out + ".part.pbm", width, height)) return false;
    std::filesystem::rename(out + ".part.pbm", out);
    return true;
}

// The text of one line of Script ("hangul" or "latin") about Chars characters long.
std::string LineText(bool hangul, int chars, int skip) {
    std::string text;
    if (hangul) {
        const std::vector<std::string> words = test::KoreanWords();
        for (std::size_t n = static_cast<std::size_t>(skip); test::CodePoints(text) < chars; ++n)
            text += (text.empty() ? "" : " ") + words[n % words.size()];
    } else {
        const std::string prose = test::ProseText();
        text = prose.substr(static_cast<std::size_t>(skip), static_cast<std::size_t>(chars));
        for (char& ch : text)
            if (ch == '%' || ch == '\\' || ch == '@') ch = ' ';
    }
    return text;
}

struct TTally {
    int Count = 0, Right = 0, Left = 0, WrongWay = 0, Off = 0;
    double MaxError = 0;
    // Found for a region or page whose right answer is Right; Tolerance the error still right.
    void Add(double found, double right, double tolerance) {
        ++Count;
        if (found == 0.0) {
            ++Left;
            if (std::fabs(right) <= tolerance) ++Right;
            return;
        }
        const double error = std::fabs(found - right);
        MaxError = std::max(MaxError, error);
        if (error <= tolerance)
            ++Right;
        else if (found * right < 0 || right == 0.0)
            ++WrongWay;
        else
            ++Off;
    }
    void Print(const std::string& name) const {
        std::printf("%-34s %5d: right %5d (%5.1f%%), left as is %5d, wrong way %4d, off %4d, largest error %.3f\n",
                    name.c_str(), Count, Right, Count ? 100.0 * Right / Count : 0.0, Left, WrongWay, Off, MaxError);
    }
};

bool Verbose() { return std::getenv("LUMI_SKEW_VERBOSE") != nullptr; }

// The dark rows of columns X0 .. X0 + W - 1 of Bw: the first and the last; -1 when none.
std::pair<int, int> InkRows(const TDibGraphic& bw, int x0, int w) {
    int first = -1, last = -1;
    for (int y = 0; y < bw.Height(); ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (bench::IsInk(bw, x, y)) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}

void CopyPart(const TDibGraphic& from, int x, int y, int w, int h, TDibGraphic& to) {
    to.NewImage(w, h, pxBilevel, &from.LogPalette(), 300, 300);
    to.Canvas().FillRect({0, 0, w, h});
    to.Canvas().BitBlt(0, 0, w, h, from, x, y);
}

const double kTurns[] = {-4.8, -3.6, -2.3, -1.2, -0.5, 0.4, 0.9, 1.7, 2.8, 4.1};

void OneLineRegions(const TFixtureDir& dir, std::map<std::string, TTally>& tallies) {
    struct TLine {
        const char* name;
        const char* font;  // a Nanum face or a font file
        int pixels;        // the em
    };
    const TLine lines[] = {{"Myeongjo 64", "NanumMyeongjo", 64},
                           {"Myeongjo 40", "NanumMyeongjo", 40},
                           {"Gothic 48", "NanumGothic", 48},
                           {"DejaVu Serif 48", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 48},
                           {"DejaVu Sans 36", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 36}};
    constexpr int kW = 2700, kH = 520;
    for (const TLine& line : lines) {
        const bool hangul = std::string(line.font).find('/') == std::string::npos;
        if (hangul && !test::HasNanumFont(line.font)) continue;
        const std::string font = hangul ? test::NanumFont(line.font) : line.font;
        const std::string straight = dir.File(std::string("line-") + line.name + ".pgm");
        const int chars = 2 * kW / line.pixels * (hangul ? 1 : 2);
        if (!bench::MakeWithConvert(straight, {"-density", "72", "-font", font, "-pointsize", std::to_string(line.pixels),
                                               "-background", "white", "label:" + LineText(hangul, chars, 40), "-gravity",
                                               "center", "-extent", std::to_string(kW) + "x" + std::to_string(kH),
                                               "-colorspace", "gray", "-depth", "8"}))
            continue;
        for (double turn : kTurns) {
            const std::string turnedFile = dir.File(std::string("line-") + line.name + "-" + std::to_string(turn) + ".pbm");
            if (!TurnAndThreshold(straight, turn, turnedFile, kW, kH)) continue;
            TPnmGraphic turned;
            turned.LoadFromFile(turnedFile);
            for (int width : {600, 1000, 1500, 2400})
                for (double along : {0.1, 0.5, 0.9}) {
                    const int x0 = static_cast<int>((kW - width) * along);
                    const auto [top, bottom] = InkRows(turned, x0, width);
                    if (top < 0) continue;
                    const int ink = bottom - top + 1;
                    struct TRegion {
                        int y, h;
                        bool whole;
                    };
                    std::vector<TRegion> regions;
                    for (auto [above, below] : {std::pair{8, 8}, std::pair{20, 45}, std::pair{45, 12}})
                        regions.push_back({top - above, ink + above + below, true});
                    for (double cut : {0.3, 0.6}) {
                        const int at = top + static_cast<int>(ink * cut);
                        for (int h : {160, 250}) {
                            regions.push_back({at, h, false});      // cut by its top edge
                            regions.push_back({at - h, h, false});  // by its bottom edge
                        }
                    }
                    for (const TRegion& r : regions) {
                        if (r.y < 0 || r.y + r.h > kH) continue;
                        TDibGraphic band, work;
                        CopyPart(turned, x0, r.y, width, r.h, band);
                        const TRegionReading reading = ReadRegionSkew(band, &work);
                        const double found = RegionAnswer(reading);
                        const std::string kind = std::string(r.whole ? "whole" : "cut") + " line " +
                                                 std::to_string(width) + (hangul ? " Hangul" : " Latin");
                        tallies[kind].Add(found, -turn, 0.3);
                        if (Verbose() && (found == 0.0 ? r.whole : std::fabs(found + turn) > 0.3)) {
                            const TSkewEstimate& e = reading.Estimate;
                            std::printf("  %-16s %6.2f %5.2f %4d x %3d %s: %8.3f (search %.3f, contrast %.2f, bands %d, "
                                        "rival %.2f, strips %d at %.3f, spread %.3f)\n",
                                        line.name, turn, along, width, r.h, r.whole ? "whole" : "cut", found, e.Angle,
                                        e.Contrast, e.Bands, e.Rival, e.Strips, e.Fitted, e.Spread);
                        }
                    }
                }
        }
    }
}

// Sparse pages of Hangul at 11 points, 300 dpi, set on A4 white.
void SparsePages(const TFixtureDir& dir, std::map<std::string, TTally>& tallies) {
    if (!test::HasNanumFont("NanumMyeongjo")) return;
    const std::string font = test::NanumFont("NanumMyeongjo");
    // A block of Lines lines of about Chars syllables placed at X, Y.
    const auto block = [&](int lines, int chars, int x, int y, int skip) {
        std::vector<std::string> args{"(", "-density", "300", "-font", font, "-pointsize", "11", "-background", "white"};
        const std::vector<std::string> words = test::KoreanWords();
        std::size_t next = static_cast<std::size_t>(skip);
        for (int n = 0; n < lines; ++n) {
            std::string text;
            const int length = n % 5 == 4 ? chars / 2 : chars;
            while (test::CodePoints(text) < length) text += (text.empty() ? "" : " ") + words[next++ % words.size()];
            args.push_back("label:" + text);
        }
        for (const char* a : {"-gravity", "northwest", "-extent"}) args.push_back(a);
        args.push_back("x" + std::to_string(75));
        for (const std::string& a : {std::string("-append"), std::string(")"), std::string("-geometry"),
                                     "+" + std::to_string(x) + "+" + std::to_string(y), std::string("-composite")})
            args.push_back(a);
        return args;
    };
    struct TPage {
        const char* name;
        std::vector<std::vector<std::string>> blocks;
    };
    const TPage pages[] = {{"letter", {block(11, 22, 300, 450, 0)}},
                           {"address", {block(4, 12, 1300, 1600, 30)}},
                           {"poem", {block(16, 9, 300, 900, 60)}},
                           {"list", {block(20, 7, 300, 500, 90), block(20, 7, 1350, 500, 150)}}};
    for (const TPage& page : pages) {
        const std::string straight = dir.File(std::string("sparse-") + page.name + ".pgm");
        std::vector<std::string> args{"-size", "2480x3508", "xc:white"};
        for (const auto& b : page.blocks) args.insert(args.end(), b.begin(), b.end());
        for (const char* a : {"-colorspace", "gray", "-depth", "8"}) args.push_back(a);
        if (!bench::MakeWithConvert(straight, args)) continue;
        const TDeskewTransform deskew;
        const bench::TSampleDeskew sampleDeskew;
        for (double turn : kTurns) {
            const std::string turnedFile = dir.File(std::string("sparse-") + page.name + std::to_string(turn) + ".pbm");
            if (!TurnAndThreshold(straight, turn, turnedFile, 2480, 3508)) continue;
            TPnmGraphic turned;
            turned.LoadFromFile(turnedFile);
            TDibGraphic work, third;
            const double whole = MeasureSkew(turned, &work);
            CopyPart(turned, 2480 / 3, 3508 / 3, 2480 / 3, 3508 / 3, third);
            const double middle = sampleDeskew.DetectAngle(third);
            tallies["sparse page whole"].Add(whole, -turn, 0.15);
            tallies["sparse page middle third"].Add(middle, -turn, 0.15);
            if (Verbose())
                std::printf("  %-8s %6.2f: whole %8.3f (contrast %.2f)  middle third %8.3f\n", page.name, turn, whole,
                            deskew.Estimate(turned).Contrast, middle);
        }
    }
}

// Whole and middle third of Page, which no answer but 0 straightens.
void NotToTurn(const TDibGraphic& page, const std::string& name, const std::string& kind,
               std::map<std::string, TTally>& tallies) {
    const TDeskewTransform deskew;
    const bench::TSampleDeskew sampleDeskew;
    TDibGraphic third;
    CopyPart(page, page.Width() / 3, page.Height() / 3, page.Width() / 3, page.Height() / 3, third);
    const double whole = deskew.DetectAngle(page), middle = sampleDeskew.DetectAngle(third);
    tallies[kind + " whole"].Add(whole, 0.0, 0.0);
    tallies[kind + " middle third"].Add(middle, 0.0, 0.0);
    if (Verbose() && (whole != 0.0 || middle != 0.0))
        std::printf("  %-24s whole %8.3f (contrast %.2f)  middle third %8.3f (contrast %.2f)\n", name.c_str(), whole,
                    deskew.Estimate(page).Contrast, middle, sampleDeskew.Estimate(third).Contrast);
}

void WhitePage(TDibGraphic& page, int w, int h) {
    page.NewImage(w, h, pxBilevel, nullptr, 300, 300);
    page.Canvas().FillRect({0, 0, w, h});
}

void Blacken(TDibGraphic& page, int x0, int x1, int y) {
    x0 = std::max(0, x0), x1 = std::min(page.Width(), x1);
    for (int x = x0; x < x1; ++x) page.SetPixelIndex(x, y, 0);
}

void DarkEdgedPages(std::map<std::string, TTally>& tallies) {
    constexpr int kW = 2480, kH = 3508;
    TDibGraphic page;
    for (int rows : {40, 90, 200}) {
        WhitePage(page, kW, kH);
        for (int y = 0; y < rows; ++y) Blacken(page, 0, kW, y);
        NotToTurn(page, "top band " + std::to_string(rows), "dark-edged page", tallies);
    }
    // The paper's edge leans inside the scanner's frame: the dark edge's inner side slants, its ends are cut
    // by the frame.
    for (double lean : {-2.0, 1.2, 3.5}) {
        const double t = std::tan(lean * std::numbers::pi / 180);
        WhitePage(page, kW, kH);
        for (int y = 0; y < kH; ++y) Blacken(page, 0, static_cast<int>(90 + 40 + (y - kH / 2) * t), y);
        NotToTurn(page, "left edge leaning " + std::to_string(lean), "dark-edged page", tallies);
        WhitePage(page, kW, kH);
        for (int x = 0; x < kW; ++x)
            for (int y = kH - 1; y > kH - 90 - 60 + (x - kW / 2) * t; --y) page.SetPixelIndex(x, y, 0);
        NotToTurn(page, "bottom band leaning " + std::to_string(lean), "dark-edged page", tallies);
        WhitePage(page, kW, kH);
        for (int y = 0; y < kH; ++y) {
            Blacken(page, 0, static_cast<int>(70 + (y - kH / 2) * t), y);
            if (y < 80 + 20 * (1 + t)) Blacken(page, 0, kW, y);
        }
        NotToTurn(page, "top and left edges " + std::to_string(lean), "dark-edged page", tallies);
    }
}

// A grey field (plasma) printed through a clustered-dot screen of Pitch pixels at Angle degrees.
void Halftones(const TFixtureDir& dir, std::map<std::string, TTally>& tallies) {
    const std::string field = dir.File("plasma.pgm");
    if (!bench::MakeWithConvert(field, {"-seed", "3", "-size", "1654x2339", "plasma:", "-blur", "0x8", "-colorspace", "gray",
                                        "-depth", "8"}))
        return;
    TPnmGraphic grey;
    grey.LoadFromFile(field);
    const int w = grey.Width(), h = grey.Height();
    for (double angle : {0.0, 7.0, 15.0, 22.5, 30.0, 45.0, 75.0})
        for (double pitch : {6.0, 10.0, 16.0}) {
            const double a = angle * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
            TDibGraphic page;
            WhitePage(page, w, h);
            for (int y = 0; y < h; ++y) {
                const std::uint8_t* g = grey.ScanLine(y);
                for (int x = 0; x < w; ++x) {
                    const double u = (x * c + y * s) / pitch, v = (-x * s + y * c) / pitch;
                    const double spot = 0.5 + 0.25 * (std::cos(2 * std::numbers::pi * u) + std::cos(2 * std::numbers::pi * v));
                    if (g[x] / 255.0 < spot) page.SetPixelIndex(x, y, 0);
                }
            }
            char name[64];
            std::snprintf(name, sizeof name, "screen %.1f deg, %.0f px", angle, pitch);
            NotToTurn(page, name, "halftone", tallies);
        }
}

// Line charts (test::MakeLineChart).
void Charts(std::map<std::string, TTally>& tallies) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        TDibGraphic page;
        test::MakeLineChart(page, seed);
        NotToTurn(page, "chart " + std::to_string(seed), "chart", tallies);
    }
}

void BM_SkewHardCases(benchmark::State& state) {
    if (test::FindTool("convert").empty()) {
        state.SkipWithError("ImageMagick convert not installed");
        return;
    }
    const TFixtureDir dir("hard-cases");
    std::map<std::string, TTally> tallies;
    for (auto _ : state) {
        OneLineRegions(dir, tallies);
        SparsePages(dir, tallies);
        DarkEdgedPages(tallies);
        Halftones(dir, tallies);
        Charts(tallies);
    }
    int wrong = 0;
    for (const auto& [kind, tally] : tallies) {
        tally.Print(kind);
        wrong += tally.WrongWay + tally.Off;
    }
    state.counters["wrong"] = wrong;
}
BENCHMARK(BM_SkewHardCases)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
