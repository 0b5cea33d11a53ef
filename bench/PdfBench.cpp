// PDF reading and writing: each page of a 5-page CCITT file, page 1 of a colour file (DCT and Flate), all
// pages of img2pdf files of 100 and 400 Group 4 pages at once, the refusal of a form of many entries drawn
// by every page, all pages of files of many tiny pages, files that claim far more than they hold, and 100
// black-and-white A4 pages into one file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "bench/load/HostilePdfs.h"
#include "image/PdfGraphic.h"
#include "image/TiffGraphic.h"

using namespace lumi;
namespace fs = std::filesystem;

namespace {

// The test corpus beside the checkout (../shared/corpus).
fs::path CorpusPdf(const char* name) {
    return fs::path(__FILE__).parent_path().parent_path().parent_path() / "shared" / "corpus" / "pdf" / name;
}

// A 300 dpi A4 page with lines of word-like strokes, so that Group 4 has runs to code.
void MakeTextPage(TDibGraphic& page) {
    page.NewImage(2480, 3508, pxBilevel, nullptr, 300, 300);
    std::mt19937 rng(3);
    for (int y = 0; y < page.Height(); ++y) std::fill_n(page.ScanLine(y), page.BytesPerScanLine(), 0xFF);
    for (int line = 300; line + 40 < 3200; line += 60) {
        for (int x = 240; x < 2200;) {
            const int word = 40 + static_cast<int>(rng() % 160);
            for (int y = line; y < line + 36; ++y) {
                std::uint8_t* row = page.ScanLine(y);
                for (int i = x; i < std::min(x + word, 2240); ++i)
                    if ((i - x) % 14 < 4 || (y - line) % 12 < 3) row[i / 8] &= static_cast<std::uint8_t>(~(0x80 >> (i % 8)));
            }
            x += word + 24;
        }
    }
}

void BM_PdfLoadEachPageOfFiveCcittPages(benchmark::State& state) {
    const fs::path file = CorpusPdf("2_column_crop_input.pdf");
    if (!fs::exists(file)) {
        state.SkipWithError("corpus file 2_column_crop_input.pdf not found");
        return;
    }
    TFileStream stream(file.string(), TFileMode::fmOpenRead);
    for (auto _ : state) {
        for (int page = 1; page <= 5; ++page) {
            TPdfGraphic pdf;
            stream.SetPosition(0);
            pdf.LoadImage(stream, page);
            benchmark::DoNotOptimize(pdf.Bits());
        }
    }
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_PdfLoadEachPageOfFiveCcittPages)->Unit(benchmark::kMillisecond);

// A 300 dpi A4 colour page of smooth gradients with a few hard edges.
void MakeColourPage(TDibGraphic& page) {
    page.NewImage(2480, 3508, pxRgb24, nullptr, 300, 300);
    for (int y = 0; y < page.Height(); ++y) {
        std::uint8_t* row = page.ScanLine(y);
        for (int x = 0; x < page.Width(); ++x) {
            const bool block = (x / 200 + y / 300) % 5 == 0;
            row[3 * x] = static_cast<std::uint8_t>(block ? 30 : x * 255 / page.Width());
            row[3 * x + 1] = static_cast<std::uint8_t>(block ? 40 : y * 255 / page.Height());
            row[3 * x + 2] = static_cast<std::uint8_t>(block ? 200 : (x + y) % 256);
        }
    }
}

// A one-page PDF whose page draws the colour page's rows coded with Flate, without a predictor.
std::vector<std::uint8_t> FlatePagePdf(const TDibGraphic& page) {
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < page.Height(); ++y) {
        const std::uint8_t* row = page.ScanLine(y);
        for (int x = 0; x < page.Width(); ++x) rows.insert(rows.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::vector<std::uint8_t> data(size);
    compress2(data.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 6);
    data.resize(size);
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Im0 4 0 R >> >> >>",
        "<< /Type /XObject /Subtype /Image /Width " + std::to_string(page.Width()) + " /Height " +
            std::to_string(page.Height()) + " /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /FlateDecode /Length " +
            std::to_string(data.size()) + " >>\nstream\n" + std::string(data.begin(), data.end()) + "\nendstream"};
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f\r\n";
    for (const std::size_t offset : offsets) {
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", offset);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return {out.begin(), out.end()};
}

// Page 1 of a colour PDF into a fresh object each time, as a viewer or the batch program loads it: a DCT
// page (JPEG at quality 80, as our writer codes it) and a Flate page.
void BM_PdfLoadColourPage(benchmark::State& state, bool flate) {
    TDibGraphic page;
    MakeColourPage(page);
    TMemoryStream file;
    if (flate) {
        file.Data() = FlatePagePdf(page);
    } else {
        TPdfGraphic writer;
        writer.Assign(&page);
        writer.SaveToStream(file);
    }
    for (auto _ : state) {
        TPdfGraphic pdf;
        file.SetPosition(0);
        pdf.LoadImage(file, 1);
        benchmark::DoNotOptimize(pdf.Bits());
    }
    state.counters["file_kB"] = static_cast<double>(file.Data().size()) / 1024;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_PdfLoadColourPage, Dct, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PdfLoadColourPage, Flate, true)->Unit(benchmark::kMillisecond);

// A PDF of Count Group 4 A4 pages as img2pdf makes it (each page a copy of the text page); empty when
// img2pdf cannot be run.
fs::path Img2PdfGroup4Pages(int count) {
    const fs::path folder = fs::temp_directory_path();
    const fs::path tiff = folder / "lumi-bench-g4-page.tif";
    const fs::path pdf = folder / ("lumi-bench-img2pdf-" + std::to_string(count) + ".pdf");
    TTiffGraphic page;
    MakeTextPage(page);
    page.SetCompression(tcGroup4);
    page.SaveToFile(tiff.string());
    std::string command = "img2pdf";
    for (int i = 0; i < count; ++i) command += " '" + tiff.string() + "'";
    command += " -o '" + pdf.string() + "' 2>/dev/null";
    const int rc = std::system(command.c_str());
    fs::remove(tiff);
    return rc == 0 ? pdf : fs::path();
}

// Every page of the file at once, as Lumidoc and Lumirun load a file: the time grows with the page count.
void BM_PdfLoadAllPagesOfImg2Pdf(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const fs::path file = Img2PdfGroup4Pages(count);
    if (file.empty()) {
        state.SkipWithError("img2pdf could not make the file");
        return;
    }
    for (auto _ : state) {
        TPdfGraphic pdf;
        pdf.SetLoadAllFrames(true);
        pdf.LoadFromFile(file.string());
        if (pdf.GetFrameCount() != count) state.SkipWithError("pages missing");
    }
    state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
    fs::remove(file);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PdfLoadAllPagesOfImg2Pdf)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(2);

// A file of the given objects (each body what stands between "N 0 obj" and "endobj") with a classic
// cross-reference table; object 1 is the catalog.
std::vector<std::uint8_t> ClassicPdf(const std::map<int, std::string>& objects) {
    const std::string out = hostile::ClassicPdf(objects);
    return {out.begin(), out.end()};
}

// Pages pages of their own (objects 10 on), listed by one node, each drawing XObject Drawn of its own
// resources; object 5 is an 8 x 8 grey image.
std::map<int, std::string> PagesDrawing(int pages, const std::string& drawn) {
    std::map<int, std::string> objects;
    objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        kids += std::to_string(10 + i) + " 0 R ";
        objects[10 + i] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 8 8] /Contents 4 0 R /Resources << /XObject << /X " +
                          drawn + " >> >> >>";
    }
    objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    objects[4] = "<< /Length 5 >>\nstream\n/X Do\nendstream";
    objects[5] = "<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceGray "
                 "/Length 64 >>\nstream\n" + std::string(64, '\x80') + "\nendstream";
    return objects;
}

// Every page of a file whose pages all draw one form of Entries XObjects, the last of them an image (all
// the others one empty form): the load is refused at page 1, whatever the pages and entries.
// Pages/Entries 1/100000 is a file of 1.4 MB, 1000/4000 one of 208 kB.
void BM_PdfRefuseFormOfManyEntries(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0)), entries = static_cast<int>(state.range(1));
    std::map<int, std::string> objects = PagesDrawing(pages, "6 0 R");
    std::string names;
    for (int i = 0; i + 1 < entries; ++i) names += "/X" + std::to_string(i) + " 7 0 R ";
    names += "/Im 5 0 R";
    objects[6] = "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << " + names +
                 " >> >> /Length 6 >>\nstream\n/Im Do\nendstream";
    objects[7] = "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length 0 >>\nstream\n\nendstream";
    TMemoryStream file;
    file.Data() = ClassicPdf(objects);
    for (auto _ : state) {
        TPdfGraphic pdf;
        pdf.SetLoadAllFrames(true);
        file.SetPosition(0);
        try {
            pdf.LoadFromStream(file);
            state.SkipWithError("the file was not refused");
        } catch (const EPdfError&) {
        }
    }
    state.counters["file_kB"] = static_cast<double>(file.Data().size()) / 1024;
}
BENCHMARK(BM_PdfRefuseFormOfManyEntries)->Args({1, 100000})->Args({1000, 4000})->Unit(benchmark::kMillisecond);

// Every page of a file of Pages 8 x 8 pages sharing one image, their /Rotate left to the node that lists
// them: time and memory grow with the pages, not with their square (100,000 pages: a 16 MB file).
void BM_PdfLoadAllTinyPages(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    TMemoryStream file;
    file.Data() = ClassicPdf(PagesDrawing(pages, "5 0 R"));
    for (auto _ : state) {
        TPdfGraphic pdf;
        pdf.SetLoadAllFrames(true);
        file.SetPosition(0);
        pdf.LoadFromStream(file);
        if (pdf.GetFrameCount() != pages) state.SkipWithError("pages missing");
    }
    state.counters["file_MB"] = static_cast<double>(file.Data().size()) / 1e6;
    state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_PdfLoadAllTinyPages)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Files whose object streams, cross-reference streams, shared resources, content streams or page tree
// claim far more than they hold (bench/load/HostilePdfs.h), every page at once: each is read, or refused,
// at the cost of what it holds. The issue's sizes: a 63 MB object stream missed by 99 names or by a form of
// 10,000, 9,000,000 cross-reference rows, 1000 and 10,000 pages sharing 100,000 XObjects, a 63 MB content
// stream, a 1 MB one listed 64 times, 8 MB of content shared by 1000 pages, a page 40 nodes deep; two images
// drawn past 4095 names or 126 MB of content; 20 and 200 names each placed in an object stream of its own
// that inflates to 63 MB and holds none of them.
void BM_PdfReadHostileFile(benchmark::State& state, const std::function<std::string()>& make) {
    TMemoryStream file;
    const std::string text = make();
    file.Data().assign(text.begin(), text.end());
    for (auto _ : state) {
        TPdfGraphic pdf;
        pdf.SetLoadAllFrames(true);
        file.SetPosition(0);
        try {
            pdf.LoadFromStream(file);
        } catch (const EPdfError&) {
        }
    }
    state.counters["file_kB"] = static_cast<double>(text.size()) / 1024;
}
using namespace lumi::hostile;
BENCHMARK_CAPTURE(BM_PdfReadHostileFile, ObjectStreamMissed99Times, [] { return ObjectStreamMisses(99, false); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PdfReadHostileFile, ObjectStreamMissedByFormOf10000,
                  [] { return ObjectStreamMisses(10000, true); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PdfReadHostileFile, XrefRows9M, [] { return XrefStreamOfManyRows(9000000, 1); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PdfReadHostileFile, XrefRows9MTwice, [] { return XrefStreamOfManyRows(9000000, 2); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PdfReadHostileFile, SharedResources1000, [] { return SharedResources(1000, 100000, false); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PdfReadHostileFile, InheritedResources1000, [] { return SharedResources(1000, 100000, true); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PdfReadHostileFile, SharedResources10000, [] { return SharedResources(10000, 100000, false); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PdfReadHostileFile, Content63MB, [] { return LargeContent(1, 63u << 20, 1); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PdfReadHostileFile, Content1MB64Times, [] { return LargeContent(1, 1u << 20, 64); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PdfReadHostileFile, Content8MBShared1000, [] { return LargeContent(1000, 8u << 20, 1); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PdfReadHostileFile, PageTree40Levels, [] { return DeepPageTree(40); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PdfReadHostileFile, TwoImagesBeyond4095MissingNames, [] { return TwoImagesBeyondCounting(4095); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PdfReadHostileFile, TwoImagesAfter126MB, [] { return TwoImagesBeyondCounting(0, 2); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PdfReadHostileFile, ObjectStreamPerMissingName20, [] { return ObjectStreamPerMissingName(20); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PdfReadHostileFile, ObjectStreamPerMissingName200, [] { return ObjectStreamPerMissingName(200); })
    ->Unit(benchmark::kMillisecond);

void BM_PdfWriteHundredBilevelA4Pages(benchmark::State& state) {
    TDibGraphic page;
    MakeTextPage(page);
    const fs::path target = fs::temp_directory_path() / "lumi-bench-100-pages.pdf";
    for (auto _ : state) {
        TPdfGraphic pdf;
        pdf.SaveMultiPage(target.string(), 100, [&](void*, int) { return &page; }, nullptr);
    }
    state.counters["file_MB"] = static_cast<double>(fs::file_size(target)) / 1e6;
    fs::remove(target);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_PdfWriteHundredBilevelA4Pages)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
