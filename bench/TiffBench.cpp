// TIFF reading and writing of a full A4 page at 300 dpi (2480 x 3508): a black-and-white page in
// CCITT Group 4 and a grey page in LZW, beside libtiff's own tiffcp doing the same copy of the same file.
// Then a 16 x 16 colour page stored in one 16384 x 16384 Deflate tile (783 KB of data that decode to
// 805 MB), read alone and as 20 pages sharing the tile, with the process's peak resident memory.
// Then all the pages of files of 1000 to 4000 pages of 1 x 1 pixel, read at once: the cost per page
// should not grow with the page count. And 1000 16 x 16 CMYK pages sharing one 4096 x 4096 tile.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "image/TiffGraphic.h"
#include "tests/core/DeclaredTiff.h"

using namespace lumi;

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

// A page that looks like printed text: lines of word-sized dark blocks with ragged edges on white.
void DrawTextPage(TDibGraphic& page, TImageFormat format) {
    page.NewImage(kWidth, kHeight, format, nullptr, 300, 300);
    page.Fill(kWhite);
    std::mt19937 rnd(42);
    for (int line = 200; line + 40 < kHeight - 200; line += 60) {
        for (int x = 200; x < kWidth - 300;) {
            const int word = 40 + static_cast<int>(rnd() % 160);
            for (int y = line; y < line + 36; ++y) {
                std::uint8_t* row = page.ScanLine(y);
                for (int c = x; c < x + word; ++c) {
                    if (rnd() % 3 == 0) continue;  // glyph gaps
                    if (format == pxBilevel)
                        row[c / 8] &= static_cast<std::uint8_t>(~(0x80 >> (c % 8)));
                    else
                        row[c] = static_cast<std::uint8_t>(30 + rnd() % 40);
                }
            }
            x += word + 25;
        }
    }
}

struct TPages {
    std::string Folder, G4, Lzw;
    TPages() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumi-bench-XXXXXX").string();
        Folder = mkdtemp(pattern.data());
        G4 = Folder + "/page-g4.tif";
        Lzw = Folder + "/page-lzw.tif";
        TTiffGraphic page;
        DrawTextPage(page, pxBilevel);
        page.SetCompression(tcGroup4);
        page.SaveToFile(G4);
        DrawTextPage(page, pxGray256);
        page.SetCompression(tcLzw);
        page.SaveToFile(Lzw);
    }
    ~TPages() {
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
};

const TPages& Pages() {
    static const TPages pages;
    return pages;
}

void BM_Read(benchmark::State& state, const std::string& (*file)()) {
    TTiffGraphic page;
    for (auto _ : state) {
        page.LoadFromFile(file());
        benchmark::DoNotOptimize(page.Bits());
    }
}

void BM_Write(benchmark::State& state, const std::string& (*file)()) {
    TTiffGraphic page;
    page.LoadFromFile(file());
    for (auto _ : state) {
        TMemoryStream out;
        page.SaveToStream(out);
        benchmark::DoNotOptimize(out.Data().data());
    }
}

// The same work as tiffcp: read the file and write it again with the same compression.
void BM_Copy(benchmark::State& state, const std::string& (*file)()) {
    TTiffGraphic page;
    const std::string out = Pages().Folder + "/copy.tif";
    for (auto _ : state) {
        page.LoadFromFile(file());
        page.SaveToFile(out);
    }
}

void BM_Tiffcp(benchmark::State& state, const std::string& (*file)(), const char* compression) {
    if (std::system("command -v tiffcp >/dev/null 2>&1") != 0) {
        state.SkipWithError("tiffcp not installed");
        return;
    }
    const std::string command =
        std::string("tiffcp -c ") + compression + " '" + file() + "' '" + Pages().Folder + "/tiffcp.tif'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("tiffcp failed");
}

// The bytes zlib makes of Rows rows of RowBytes zero bytes, coded a row at a time.
std::string DeflatedZeros(std::size_t rowBytes, int rows) {
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    const std::string row(rowBytes, '\0');
    std::string out;
    char chunk[1 << 16];
    for (int y = 0; y < rows; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
        z.avail_in = static_cast<uInt>(row.size());
        const int flush = y + 1 == rows ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(chunk);
            z.avail_out = sizeof chunk;
            deflate(&z, flush);
            out.append(chunk, sizeof chunk - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// Range 0: the pages of the file, every one a 16 x 16 colour page in the same 16384 x 16384 tile.
void BM_ReadPagesInOneHugeTile(benchmark::State& state) {
    constexpr std::uint32_t kTile = 16384;
    static const std::string data = DeflatedZeros(std::size_t{kTile} * 3, static_cast<int>(kTile));
    const int pages = static_cast<int>(state.range(0));
    const std::string file = Pages().Folder + "/tile" + std::to_string(pages) + ".tif";
    {
        const std::string tiff = test::DeclaredTiff({{256, 4, 16}, {257, 4, 16}, {258, 3, 8}, {259, 3, 8}, {262, 3, 2},
                                                     {277, 3, 3}, {322, 4, kTile}, {323, 4, kTile}},
                                                    data, pages, 324, 325);
        TFileStream out(file, TFileMode::fmCreate);
        out.WriteBuffer(tiff.data(), tiff.size());
    }
    for (auto _ : state) {
        TTiffGraphic g;
        g.SetLoadAllFrames(pages > 1);
        g.LoadFromFile(file);
        benchmark::DoNotOptimize(g.Bits());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Range 0: the pages of the file, each a 1 x 1 grey page.
void BM_ReadAllTinyPages(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const std::string file = Pages().Folder + "/tiny" + std::to_string(pages) + ".tif";
    {
        const std::string tiff = test::DeclaredTiff(
            {{256, 4, 1}, {257, 4, 1}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1}, {277, 3, 1}, {278, 4, 1}},
            std::string(1, '\x80'), pages);
        TFileStream out(file, TFileMode::fmCreate);
        out.WriteBuffer(tiff.data(), tiff.size());
    }
    for (auto _ : state) {
        TTiffGraphic g;
        g.SetLoadAllFrames(true);
        g.LoadFromFile(file);
        if (g.GetFrameCount() != pages) state.SkipWithError("pages missing");
    }
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// 1000 16 x 16 CMYK pages sharing one 4096 x 4096 Deflate tile: the library's RGBA reader decodes the
// whole tile for each page. Read or refused.
void BM_ReadPagesSharingOneCmykTile(benchmark::State& state) {
    constexpr std::uint32_t kTile = 4096;
    static const std::string data = DeflatedZeros(std::size_t{kTile} * 4, static_cast<int>(kTile));
    const std::string file = Pages().Folder + "/cmyk-tile.tif";
    {
        const std::string tiff = test::DeclaredTiff({{256, 4, 16}, {257, 4, 16}, {258, 3, 8}, {259, 3, 8}, {262, 3, 5},
                                                     {277, 3, 4}, {322, 4, kTile}, {323, 4, kTile}},
                                                    data, 1000, 324, 325);
        TFileStream out(file, TFileMode::fmCreate);
        out.WriteBuffer(tiff.data(), tiff.size());
    }
    int frames = 0;
    for (auto _ : state) {
        TTiffGraphic g;
        g.SetLoadAllFrames(true);
        try {
            g.LoadFromFile(file);
            frames = g.GetFrameCount();
        } catch (const std::exception&) {
            frames = 0;
        }
    }
    state.counters["pages read"] = frames;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

const std::string& G4File() { return Pages().G4; }
const std::string& LzwFile() { return Pages().Lzw; }

}  // namespace

BENCHMARK_CAPTURE(BM_Read, G4Page, G4File)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, G4Page, G4File)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Copy, G4Page, G4File)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Tiffcp, G4Page, G4File, "g4")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Read, GreyLzwPage, LzwFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, GreyLzwPage, LzwFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Copy, GreyLzwPage, LzwFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Tiffcp, GreyLzwPage, LzwFile, "lzw")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPagesInOneHugeTile)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadAllTinyPages)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPagesSharingOneCmykTile)->Unit(benchmark::kMillisecond)->UseRealTime();
