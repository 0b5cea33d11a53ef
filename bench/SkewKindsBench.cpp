// The skew answers by kind of page or region, measured rather than timed (one iteration; the figures are a
// table printed at the end, one line per kind: right, off, declined). Every fixture is set and turned by
// ImageMagick on grey and thresholded to black and white, as a crooked scan would be:
//  - poems of short centred lines (Hangul in two Nanum faces, Latin in DejaVu Serif), Z on the whole page;
//  - narrow one-line regions (a word or two, 300 to 700 pixels wide, as a band drawn round them) and whole
//    lines 600 and 1000 pixels wide, Shift+Z;
//  - regions of two and three lines, 600 to 2400 pixels wide, Shift+Z;
//  - inverted pages (white text on black), Z and the batch's middle third;
//  - a photograph with a caption under it, as the batch's middle third samples it, and Z; three of them also
//    set crooked on the page (turned within it by 0.6 to 1.2 degrees), whose text alone is right;
//  - sparse pages: a letter, an address block, an envelope, a title page, a few short lines alone; Z and the
//    middle third, with Leptonica's pixFindSkew on the same pages beside them where the build found it (every
//    reading, and only those it is confident of);
//  - ordinary serif and sans pages (11 points, 45 lines, A4 at 300 dpi) turned by small angles, Z;
//  - the corpus's scans turned by known angles (LUMI_CORPUS_DIR), Z and the middle third, against the mean of
//    ImageMagick's and Leptonica's reading of each scan as it stands.
// A page is right within 0.15 degree, a region within 0.3; an answer of 0 on an unturned page is right, on
// a turned one it is a decline; any other answer is off (the wrong way when its sign is wrong).
// LUMI_SKEW_FIXTURES names a folder that keeps the made fixtures from one run to the next;
// LUMI_SKEW_VERBOSE prints every answer that is not right; LUMI_SKEW_DIAG every estimate (angle, the strips'
// slope and spread, bands, contrast); LUMI_SKEW_KINDS picks kinds by letter (p n l i c s t r, as in
// BM_SkewByKind).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchPages.h"
#include "bench/PeerSkew.h"
#include "correction/DeskewTransform.h"
#include "correction/LDLibDeskew.h"
#include "image/Canvas.h"
#include "image/PnmGraphic.h"
#include "image/TiffGraphic.h"
#include "tests/TempDir.h"
#include "tests/core/ExternalTool.h"
#include "bench/SkewFixtureDir.h"
#include "tests/core/FontPage.h"
#include "tests/core/HangulPage.h"

using namespace lumi;

namespace {

using TKindsFixtureDir = bench::TSkewFixtureDir;

// Grey picture In turned by Angle on Background, kept at its size about its middle, thresholded.
bool Turn(const std::string& in, double angle, const std::string& out, const char* background = "white") {
    if (std::filesystem::exists(out)) return true;
    const std::string size = test::RunTool({"identify", "-format", "%wx%h+0+0", in}).value_or("");
    if (size.empty()) return false;
    if (!test::RunTool({"convert", in, "-background", background, "-rotate", std::to_string(angle), "+repage", "-gravity",
                        "center", "-crop", size, "+repage", "-threshold", "50%", "-type", "bilevel", out + ".part.pbm"}))
        return false;
    std::filesystem::rename(out + ".part.pbm", out);
    return true;
}

std::string Name(const std::string& stem, double angle) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+.2f", angle);
    return stem + buf + ".pbm";
}

struct TKindTally {
    int Count = 0, Right = 0, Off = 0, WrongWay = 0, Declined = 0;
    double MaxError = 0, SumError = 0;
    int Answered = 0;
    void Add(double found, double right, double tolerance) {
        ++Count;
        if (found == 0.0) {
            if (std::fabs(right) < 1e-9)
                ++Right;
            else
                ++Declined;
            return;
        }
        const double error = std::fabs(found - right);
        ++Answered;
        SumError += error;
        MaxError = std::max(MaxError, error);
        if (error <= tolerance)
            ++Right;
        else {
            ++Off;
            WrongWay += found * right < 0 || std::fabs(right) < 1e-9;
        }
    }
};

struct TKinds {
    std::map<std::string, TKindTally> Tallies;
    std::vector<std::string> Order;
    void Diag(const std::string& kind, const std::string& what, const TDibGraphic& g, double right,
              const TDeskewTransform& deskew = TDeskewTransform()) {
        if (!std::getenv("LUMI_SKEW_DIAG")) return;
        const TSkewEstimate e = deskew.Estimate(g);
        std::printf("D %-26s %-34s right %7.3f est %7.3f fit %7.3f spread %7.4f n %2d bands %3d contrast %6.2f\n",
                    kind.c_str(), what.c_str(), right, e.Angle, e.Fitted, e.Spread, e.Strips, e.Bands, e.Contrast);
    }
    // What a region's answer read: the estimate as Shift+Z searched it, whether an edge cuts a line, and a
    // whole line's outline.
    void Diag(const std::string& kind, const std::string& what, const TRegionReading& r, double right) {
        if (!std::getenv("LUMI_SKEW_DIAG")) return;
        const TSkewEstimate& e = r.Estimate;
        std::printf("D %-26s %-34s right %7.3f est %7.3f fit %7.3f spread %7.4f n %2d bands %3d contrast %6.2f rival %.2f "
                    "cut %d outline %7.3f span %d\n",
                    kind.c_str(), what.c_str(), right, e.Angle, e.Fitted, e.Spread, e.Strips, e.Bands, e.Contrast, e.Rival,
                    r.Cut ? 1 : 0, r.Line ? r.Line->Angle : 0.0, r.Line ? r.Line->Span : 0);
    }
    void Add(const std::string& kind, const std::string& what, double found, double right, double tolerance) {
        if (!Tallies.count(kind)) Order.push_back(kind);
        Tallies[kind].Add(found, right, tolerance);
        const bool ok = found == 0.0 ? std::fabs(right) < 1e-9 : std::fabs(found - right) <= tolerance;
        if (std::getenv("LUMI_SKEW_VERBOSE") && !ok)
            std::printf("  %-28s %-40s right %7.3f found %7.3f\n", kind.c_str(), what.c_str(), right, found);
    }
    void Print() const {
        int width = 30;
        for (const std::string& kind : Order) width = std::max(width, static_cast<int>(kind.size()));
        std::printf("%-*s %6s %6s %6s %9s %9s %9s %9s\n", width, "kind", "count", "right", "off", "wrong way", "declined",
                    "mean err", "max err");
        for (const std::string& kind : Order) {
            const TKindTally& t = Tallies.at(kind);
            std::printf("%-*s %6d %6d %6d %9d %9d %9.3f %9.3f\n", width, kind.c_str(), t.Count, t.Right, t.Off,
                        t.WrongWay, t.Declined, t.Answered ? t.SumError / t.Answered : 0.0, t.MaxError);
        }
    }
};

void LoadBw(const std::string& file, TDibGraphic& bw) {
    TPnmGraphic pnm;
    pnm.LoadFromFile(file);
    bw.Assign(&pnm);
}

void Part(const TDibGraphic& from, int x, int y, int w, int h, TDibGraphic& to) {
    to.NewImage(w, h, pxBilevel, &from.LogPalette(), from.XDpi(), from.YDpi());
    to.Canvas().FillRect({0, 0, w, h});
    to.Canvas().BitBlt(0, 0, w, h, from, x, y);
}

void MiddleThirdOf(const TDibGraphic& page, TDibGraphic& third) {
    Part(page, page.Width() / 3, page.Height() / 3, page.Width() / 3, page.Height() / 3, third);
}

bool Ink(const TDibGraphic& bw, int x, int y) {
    const bool bit = (bw.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1;
    const TPaletteEntry& e = bw.LogPalette().palPalEntry[0];
    return (e.peRed == 0 && e.peGreen == 0 && e.peBlue == 0) ? !bit : bit;
}

// The box of the dark pixels: left, top, right, bottom (inclusive); left -1 for none.
std::array<int, 4> InkBox(const TDibGraphic& bw) {
    std::array<int, 4> box{-1, -1, -1, -1};
    for (int y = 0; y < bw.Height(); ++y)
        for (int x = 0; x < bw.Width(); ++x)
            if (Ink(bw, x, y)) {
                if (box[0] < 0) box = {x, y, x, y};
                box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
                box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
            }
    return box;
}

std::string Words(bool hangul, int chars, int skip) {
    std::string text;
    if (hangul) {
        const std::vector<std::string> words = test::KoreanWords();
        for (std::size_t n = static_cast<std::size_t>(skip); test::CodePoints(text) < chars; ++n)
            text += (text.empty() ? "" : " ") + words[n % words.size()];
    } else {
        const std::string prose = test::ProseText();
        std::size_t from = prose.find(' ', static_cast<std::size_t>(skip)) + 1;
        std::size_t to = prose.find(' ', from + static_cast<std::size_t>(chars));
        text = prose.substr(from, to - from);
        for (char& ch : text)
            if (ch == '%' || ch == '\\' || ch == '@') ch = ' ';
    }
    return text;
}

struct TFace {
    const char* name;
    std::string font;  // for convert's -font
    bool hangul;
};

std::vector<TFace> Faces() {
    std::vector<TFace> faces;
    for (const char* f : {"NanumMyeongjo", "NanumGothic"})
        if (test::HasNanumFont(f)) faces.push_back({f, test::NanumFont(f), true});
    faces.push_back({"DejaVuSerif", "DejaVu-Serif", false});
    faces.push_back({"DejaVuSans", "DejaVu-Sans", false});
    return faces;
}

const double kPageTurns[] = {-4.1, -2.3, -1.2, -0.5, -0.2, 0.0, 0.3, 0.9, 1.7, 3.2};

// Pages: Z measures the whole page (MeasureSkew), the batch its middle third (DetectAngle).
// Leptonica's reading of Page beside ours, where the build found it: every reading, and only those of a
// confidence of kPeerConfidence or more; a page it reads no angle on is declined.
constexpr double kPeerConfidence = 3.0;
void AddPeer(TKinds& kinds, const std::string& kind, const std::string& what, const TDibGraphic& page, double right) {
    if (!bench::kHaveLeptonica) return;
    const bench::TPeerSkew peer = bench::LeptonicaFindSkew(page);
    const double angle = std::isnan(peer.Angle) ? 0.0 : peer.Angle;
    kinds.Add("Leptonica, " + kind, what, angle, right, 0.15);
    kinds.Add("Leptonica confident, " + kind, what, peer.Confidence >= kPeerConfidence ? angle : 0.0, right, 0.15);
}

void JudgePage(TKinds& kinds, const std::string& kind, const std::string& what, const TDibGraphic& page, double turn,
               bool third, bool peer = false) {
    TDibGraphic work;
    kinds.Add(kind + ", Z", what, MeasureSkew(page, &work), -turn, 0.15);
    kinds.Diag(kind + ", Z", what, page, -turn);
    if (peer) AddPeer(kinds, kind + ", Z", what, page, -turn);
    if (third) {
        TDibGraphic sample;
        MiddleThirdOf(page, sample);
        kinds.Add(kind + ", middle third", what, bench::TSampleDeskew().DetectAngle(sample), -turn, 0.15);
        kinds.Diag(kind + ", middle third", what, sample, -turn, bench::TSampleDeskew());
        if (peer) AddPeer(kinds, kind + ", middle third", what, sample, -turn);
    }
}

// The grey page Straight turned by each of Turns on Background, thresholded and kept as Stem with the
// turn, each judged as a page of Kind named Name with the turn (and its middle third where Third).
template <typename TTurns>
void JudgeTurnedPages(const TKindsFixtureDir& dir, TKinds& kinds, const std::string& kind, const std::string& stem,
                      const std::string& name, const std::string& straight, const TTurns& turns, bool third,
                      const char* background = "white", bool peer = false) {
    for (double turn : turns) {
        const std::string file = dir.File(Name(stem, turn));
        if (!Turn(straight, turn, file, background)) continue;
        TDibGraphic page;
        LoadBw(file, page);
        JudgePage(kinds, kind, Name(name, turn), page, turn, third, peer);
    }
}

// Short centred lines, in stanzas, on A4 at 300 dpi.
void Poems(const TKindsFixtureDir& dir, TKinds& kinds) {
    const std::vector<TFace> faces = Faces();
    for (const TFace& face : faces) {
        if (std::string(face.name) == "DejaVuSans") continue;
        const std::string straight = dir.File(std::string("poem-") + face.name + ".pgm");
        std::vector<std::string> args{"-size", "2480x3508", "xc:white", "(", "+size", "-density", "300", "-font", face.font,
                                      "-pointsize", "12", "-background", "white", "-gravity", "center"};
        for (int n = 0; n < 20; ++n) {
            const int chars = face.hangul ? 5 + (n * 7) % 9 : 12 + (n * 11) % 20;
            if (n % 5 == 4)  // a blank line between stanzas
                args.insert(args.end(), {"-size", "10x70", "xc:white", "+size"});
            else
                args.push_back("label:" + Words(face.hangul, chars, 37 * n));
        }
        for (const char* a : {"-append", ")", "-gravity", "north", "-geometry", "+0+700", "-composite", "-colorspace",
                              "gray", "-depth", "8"})
            args.push_back(a);
        if (!bench::MakeWithConvert(straight, args)) continue;
        JudgeTurnedPages(dir, kinds, "poem", std::string("poem-") + face.name, face.name, straight, kPageTurns, false);
    }
}

// A region drawn round Text set by Face at Pixels, turned: Shift+Z.
void JudgeRegion(TKinds& kinds, const std::string& kind, const std::string& what, const TDibGraphic& turned, int left,
                 int top, int right, int bottom, double turn) {
    const int x = std::max(0, left), y = std::max(0, top);
    const int w = std::min(turned.Width(), right) - x, h = std::min(turned.Height(), bottom) - y;
    if (w <= 8 || h <= 8) return;
    TDibGraphic region, work;
    Part(turned, x, y, w, h, region);
    const TRegionReading reading = ReadRegionSkew(region, &work);
    kinds.Add(kind, what, RegionAnswer(reading), -turn, 0.3);
    kinds.Diag(kind, what, reading, -turn);
}

const double kRegionTurns[] = {-3.0, -1.2, -0.5, -0.15, 0.15, 0.5, 1.2, 3.0};

// A word or two in a band drawn round them (margins of 10 to 40 pixels), and the issue's own shape: a
// word of 64 pixels in a 300 x 200 band.
void NarrowLines(const TKindsFixtureDir& dir, TKinds& kinds) {
    const std::vector<TFace> faces = Faces();
    const char* latin[] = {"the", "and", "of the", "paper", "scanned", "the page"};
    const char* hangul[] = {"종이", "오래된 책", "스캐너", "글줄이", "바로 세운다"};
    for (const TFace& face : faces)
        for (int pixels : {48, 64}) {
            const std::size_t count = face.hangul ? std::size(hangul) : std::size(latin);
            for (std::size_t i = 0; i < count; ++i) {
                const std::string text = face.hangul ? hangul[i] : latin[i];
                const std::string stem = std::string("word-") + face.name + "-" + std::to_string(pixels) + "-" +
                                         std::to_string(i);
                const std::string straight = dir.File(stem + ".pgm");
                if (!bench::MakeWithConvert(straight, {"-size", "900x500", "xc:white", "-font", face.font, "-pointsize",
                                                       std::to_string(pixels), "-annotate", "+208+260", text,
                                                       "-colorspace", "gray", "-depth", "8"}))
                    continue;
                for (double turn : kRegionTurns) {
                    const std::string file = dir.File(Name(stem, turn));
                    if (!Turn(straight, turn, file)) continue;
                    TDibGraphic turned;
                    LoadBw(file, turned);
                    const auto box = InkBox(turned);
                    if (box[0] < 0) continue;
                    const std::string what = Name(stem, turn);
                    // The band: from 8 pixels left of the word, 60 above its baseline region.
                    JudgeRegion(kinds, "one word, 300 x 200 band", what, turned, 200, 200, 500, 400, turn);
                    for (int margin : {10, 25, 40})
                        JudgeRegion(kinds, "one word, tight band", what + " m" + std::to_string(margin), turned,
                                    box[0] - margin, box[1] - margin, box[2] + margin + 1, box[3] + margin + 1, turn);
                }
            }
        }
}

// Lines of text in a picture 2700 wide set by Face at Pixels, turned; bands Width wide round Lines of them.
void LineRegions(const TKindsFixtureDir& dir, TKinds& kinds) {
    const std::vector<TFace> faces = Faces();
    for (const TFace& face : faces)
        for (int lines : {1, 2, 3}) {
            const int pixels = face.hangul ? 44 : 40;
            const std::string stem = std::string("lines-") + face.name + "-" + std::to_string(lines);
            const std::string straight = dir.File(stem + ".pgm");
            std::vector<std::string> args{"-density", "72", "-font", face.font, "-pointsize", std::to_string(pixels),
                                          "-background", "white", "-gravity", "west"};
            for (int n = 0; n < lines; ++n)
                args.push_back("label:" + Words(face.hangul, face.hangul ? 64 : 120, 50 + 97 * n));
            for (const char* a : {"-append", "-gravity", "center", "-extent", "2900x700", "-colorspace", "gray", "-depth",
                                  "8"})
                args.push_back(a);
            if (!bench::MakeWithConvert(straight, args)) continue;
            for (double turn : kRegionTurns) {
                const std::string file = dir.File(Name(stem, turn));
                if (!Turn(straight, turn, file)) continue;
                TDibGraphic turned;
                LoadBw(file, turned);
                const auto box = InkBox(turned);
                if (box[0] < 0) continue;
                const std::string kind = lines == 1 ? "one whole line" : std::to_string(lines) + " lines";
                for (int width : {600, 1000, 1500, 2400})
                    for (double along : {0.15, 0.5, 0.85}) {
                        const int x0 = box[0] + 60 + static_cast<int>((box[2] - box[0] - 120 - width) * along);
                        if (x0 < box[0]) continue;
                        // The ink of the columns the band takes.
                        int top = -1, bottom = -1;
                        for (int y = 0; y < turned.Height() && top < 0; ++y)
                            for (int x = x0; x < x0 + width; x += 1)
                                if (Ink(turned, x, y)) {
                                    top = y;
                                    break;
                                }
                        for (int y = turned.Height() - 1; y >= 0 && bottom < 0; --y)
                            for (int x = x0; x < x0 + width; x += 1)
                                if (Ink(turned, x, y)) {
                                    bottom = y;
                                    break;
                                }
                        if (top < 0) continue;
                        const std::string what = Name(stem, turn) + " " + std::to_string(width) + " at " +
                                                 std::to_string(along).substr(0, 4);
                        for (auto [above, below] : {std::pair{10, 10}, std::pair{30, 18}})
                            JudgeRegion(kinds, kind + (width == 600 ? " 600" : " 1000-2400"), what, turned, x0,
                                        top - above, x0 + width, bottom + below + 1, turn);
                    }
            }
        }
}

// White text on black: pages of ordinary text negated, turned on black.
void InvertedPages(const TKindsFixtureDir& dir, TKinds& kinds) {
    struct TSet {
        const char* name;
        std::function<bool(const std::string&)> make;
    };
    const std::vector<TSet> sets = {
        {"DejaVuSerif", [](const std::string& f) { return test::MakeFontPage(f, "DejaVu-Serif", 11, 70, 45, 80, 900); }},
        {"DejaVuSans", [](const std::string& f) { return test::MakeFontPage(f, "DejaVu-Sans", 10, 60, 50, 90, 1900); }},
        {"NanumGothic", [](const std::string& f) {
             return test::HasNanumFont("NanumGothic") && test::MakeHangulPage(f, "NanumGothic", 300, 10, 40, 2480, 3508, 9);
         }}};
    for (const TSet& set : sets) {
        const std::string page = dir.File(std::string("inverted-") + set.name + "-src.pnm");
        const std::string straight = dir.File(std::string("inverted-") + set.name + ".pgm");
        if (!std::filesystem::exists(page) && !set.make(page)) continue;
        if (!bench::MakeWithConvert(straight, {page, "-negate", "-colorspace", "gray", "-depth", "8"})) continue;
        JudgeTurnedPages(dir, kinds, "inverted page", std::string("inverted-") + set.name, set.name, straight,
                         std::initializer_list<double>{-3.1, -1.3, -0.4, 0.2, 0.7, 2.4}, true, "black");
    }
}

// A photograph (a grey field thresholded with the page) above a caption of one to three lines, body text
// further down: the middle third holds the photograph's lower part and its caption.
void CaptionedPhotos(const TKindsFixtureDir& dir, TKinds& kinds) {
    if (!test::HasNanumFont("NanumMyeongjo")) return;
    const std::string font = test::NanumFont("NanumMyeongjo");
    struct TPhoto {
        const char* name;
        std::vector<std::string> source;
        int captionLines;
    };
    const std::vector<TPhoto> photos = {
        {"plasma", {"-seed", "5", "-size", "1900x1500", "plasma:", "-blur", "0x3"}, 2},
        {"rose", {"rose:", "-resize", "1900x1500!"}, 1},
        {"granite", {"granite:", "-resize", "1900x1500!"}, 3},
        {"plasma2", {"-seed", "9", "-size", "1900x1500", "plasma:", "-blur", "0x2"}, 2}};
    // Each photograph set square on the page, and three of them also set crooked (turned by Crooked degrees
    // within the page), whose text alone is right.
    struct TSetting {
        const TPhoto& photo;
        double crooked;
    };
    std::vector<TSetting> settings;
    for (const TPhoto& photo : photos) settings.push_back({photo, 0.0});
    settings.push_back({photos[0], 0.9});
    settings.push_back({photos[1], 0.6});
    settings.push_back({photos[2], -1.2});
    for (const auto& [photo, crooked] : settings) {
        const std::string stem = std::string(crooked == 0.0 ? "photo-" : "crooked-photo-") + photo.name;
        const std::string straight = dir.File(stem + ".pgm");
        std::vector<std::string> args{"-size", "2480x3508", "xc:white", "(", "+size"};
        args.insert(args.end(), photo.source.begin(), photo.source.end());
        if (crooked != 0.0) args.insert(args.end(), {"-background", "white", "-rotate", std::to_string(crooked)});
        for (const char* a : {"-colorspace", "gray", ")", "-geometry", "+290+450", "-composite", "(", "+size", "-density", "300",
                              "-font"})
            args.push_back(a);
        args.push_back(font);
        for (const char* a : {"-pointsize", "10", "-background", "white"}) args.push_back(a);
        for (int n = 0; n < photo.captionLines; ++n) args.push_back("label:" + Words(true, 38, 120 + 40 * n));
        for (const char* a : {"-gravity", "northwest", "-append", ")", "-geometry", "+290+1990", "-composite"})
            args.push_back(a);
        args.push_back("(");
        for (const char* a : {"+size", "-density", "300", "-font"}) args.push_back(a);
        args.push_back(font);
        for (const char* a : {"-pointsize", "10", "-background", "white"}) args.push_back(a);
        for (int n = 0; n < 12; ++n) args.push_back("label:" + Words(true, 44, 300 + 45 * n));
        for (const char* a : {"-gravity", "northwest", "-extent", "x70", "-append", ")", "-geometry", "+290+2480",
                              "-composite", "-colorspace", "gray", "-depth", "8"})
            args.push_back(a);
        if (!bench::MakeWithConvert(straight, args)) continue;
        JudgeTurnedPages(dir, kinds, crooked == 0.0 ? "captioned photo" : "photo set crooked", stem, photo.name, straight,
                         std::initializer_list<double>{-2.6, -1.1, -0.3, 0.4, 1.3, 3.0}, true);
    }
}

// Sparse pages: a letter, an address block, an envelope (sender and addressee), a title page.
void SparsePages(const TKindsFixtureDir& dir, TKinds& kinds) {
    if (!test::HasNanumFont("NanumMyeongjo")) return;
    const std::string myeongjo = test::NanumFont("NanumMyeongjo");
    // A block of lines set by Font at Points, each about Chars long (Hangul or Latin), placed at X, Y.
    const auto block = [](const std::string& font, bool hangul, int points, int lines, int chars, int x, int y,
                          int skip, const char* gravity) {
        std::vector<std::string> args{"(", "+size", "-density", "300", "-font", font, "-pointsize", std::to_string(points),
                                      "-background", "white", "-gravity", gravity};
        for (int n = 0; n < lines; ++n)
            args.push_back("label:" + Words(hangul, n % 5 == 4 ? chars / 2 : chars, skip + 23 * n));
        for (const std::string& a : {std::string("-append"), std::string(")"), std::string("-gravity"),
                                     std::string("northwest"), std::string("-geometry"),
                                     "+" + std::to_string(x) + "+" + std::to_string(y), std::string("-composite")})
            args.push_back(a);
        return args;
    };
    struct TPage {
        const char* name;
        std::string size;
        std::vector<std::vector<std::string>> blocks;
        const char* kind = "sparse page";
    };
    const std::string gothic = test::NanumFont("NanumGothic");
    const std::vector<TPage> pages = {
        {"letter", "2480x3508", {block(myeongjo, true, 11, 11, 22, 300, 450, 0, "west")}},
        {"address", "2480x3508", {block(myeongjo, true, 11, 4, 12, 1300, 1600, 30, "west")}},
        {"envelope", "2598x1299",
         {block("DejaVu-Sans", false, 9, 3, 26, 120, 110, 400, "west"),
          block("DejaVu-Serif", false, 14, 4, 30, 1000, 620, 800, "west")}},
        {"envelope-ko", "2598x1299",
         {block(myeongjo, true, 9, 3, 14, 120, 110, 60, "west"), block(myeongjo, true, 14, 4, 14, 1000, 620, 90, "west")}},
        {"title", "2480x3508",
         {block("DejaVu-Serif", false, 28, 2, 22, 500, 900, 1200, "center"),
          block("DejaVu-Serif", false, 14, 1, 30, 700, 1500, 1300, "center"),
          block("DejaVu-Sans", false, 12, 2, 26, 800, 2900, 1400, "center")}},
        // A few short lines alone on a page, whose own letters may lean them by tenths of a degree.
        {"note", "2480x3508", {block(myeongjo, true, 11, 3, 8, 1000, 1500, 170, "west")}, "sparse page, few short lines"},
        {"tag", "2480x3508", {block(gothic, true, 11, 4, 10, 1500, 400, 250, "west")}, "sparse page, few short lines"},
        {"note-latin", "2480x3508", {block("DejaVu-Serif", false, 11, 3, 20, 900, 1300, 1500, "west")},
         "sparse page, few short lines"}};
    for (const TPage& page : pages) {
        const std::string straight = dir.File(std::string("sparse-") + page.name + ".pgm");
        std::vector<std::string> args{"-size", page.size, "xc:white"};
        for (const auto& b : page.blocks) args.insert(args.end(), b.begin(), b.end());
        for (const char* a : {"-colorspace", "gray", "-depth", "8"}) args.push_back(a);
        if (!bench::MakeWithConvert(straight, args)) continue;
        JudgeTurnedPages(dir, kinds, page.kind, std::string("sparse-") + page.name, page.name, straight, kPageTurns, true,
                         "white", true);
    }
}

// Ordinary pages turned by small angles with ImageMagick (the page enlarged to hold the turn).
void SmallTurns(const TKindsFixtureDir& dir, TKinds& kinds) {
    for (const char* font : {"DejaVu-Serif", "DejaVu-Sans"}) {
        const std::string straight = dir.File(std::string("small-") + font + ".pbm");
        if (!std::filesystem::exists(straight) && !test::MakeFontPage(straight, font, 11, 70, 45, 80, 500)) continue;
        for (double turn : {-0.5, -0.4, -0.3, -0.2, -0.1, 0.1, 0.15, 0.2, 0.3, 0.4, 0.5}) {
            const std::string file = dir.File(Name(std::string("small-") + font, turn));
            if (!std::filesystem::exists(file) && !test::TurnWithImageMagick(straight, turn, file)) continue;
            TDibGraphic page;
            LoadBw(file, page);
            JudgePage(kinds, "page at a small turn", Name(font, turn), page, turn, true);
        }
    }
}

// The corpus's scans turned by ImageMagick by known angles; the right answer is the scan's own skew (the
// mean of the peers' readings) less the turn.
void CorpusScans(const TKindsFixtureDir& dir, TKinds& kinds) {
    const char* corpus = std::getenv("LUMI_CORPUS_DIR");
    if (!corpus) return;
    struct TScan {
        const char* name;
        double skew;
    };
    const TScan scans[] = {{"bois-2.tif", -0.5315}, {"pageseg1.tif", -0.1325}, {"scots-frag.tif", 0.1545},
                           {"feyn.tif", -0.938}};
    for (const TScan& scan : scans) {
        const std::string source = (std::filesystem::path(corpus) / "scans" / scan.name).string();
        for (double turn : {-3.7, -2.2, -1.1, -0.6, -0.25, 0.35, 0.8, 1.5, 2.6, 4.0}) {
            const std::string file = dir.File(Name(std::string("scan-") + scan.name, turn));
            if (!std::filesystem::exists(file) && !test::TurnWithImageMagick(source, turn, file)) continue;
            TDibGraphic page;
            LoadBw(file, page);
            TDibGraphic work, sample;
            const double right = scan.skew - turn;
            kinds.Add("real scan turned, Z", Name(scan.name, turn), MeasureSkew(page, &work), right, 0.15);
            kinds.Diag("real scan turned, Z", Name(scan.name, turn), page, right);
            MiddleThirdOf(page, sample);
            kinds.Add("real scan turned, middle third", Name(scan.name, turn), bench::TSampleDeskew().DetectAngle(sample),
                      right, 0.15);
            kinds.Diag("real scan turned, middle third", Name(scan.name, turn), sample, right, bench::TSampleDeskew());
        }
    }
}

void BM_SkewByKind(benchmark::State& state) {
    if (test::FindTool("convert").empty()) {
        state.SkipWithError("ImageMagick convert not installed");
        return;
    }
    const TKindsFixtureDir dir("by-kind");
    TKinds kinds;
    const char* only = std::getenv("LUMI_SKEW_KINDS");  // a subset: letters p n l i c s t r
    const auto wanted = [&](char k) { return !only || std::string(only).find(k) != std::string::npos; };
    for (auto _ : state) {
        if (wanted('p')) Poems(dir, kinds);
        if (wanted('n')) NarrowLines(dir, kinds);
        if (wanted('l')) LineRegions(dir, kinds);
        if (wanted('i')) InvertedPages(dir, kinds);
        if (wanted('c')) CaptionedPhotos(dir, kinds);
        if (wanted('s')) SparsePages(dir, kinds);
        if (wanted('t')) SmallTurns(dir, kinds);
        if (wanted('r')) CorpusScans(dir, kinds);
    }
    kinds.Print();
    int off = 0;
    for (const auto& [kind, t] : kinds.Tallies)
        if (!kind.starts_with("Leptonica")) off += t.Off;  // ours only
    state.counters["off"] = off;
}
BENCHMARK(BM_SkewByKind)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
