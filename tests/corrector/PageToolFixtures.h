#pragma once
// Small fixtures of the page tools' tests: pages that can be told apart, files written by the project's
// writers, the reference tools' answers, and a progress sink that counts.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/ExternalTool.h"
#include "corrector/tools/ToolProgress.h"
#include "image/JpegGraphic.h"
#include "image/PdfGraphic.h"
#include "image/TiffGraphic.h"
#include "shared/Utils.h"

namespace lumi::test {

// A page whose pixels carry its number: a black bar Number x 4 pixels wide at the top left, the rest
// white (grey and colour pages get a grey ramp in rows 16 to 39).
inline std::unique_ptr<TTiffGraphic> NumberedPage(TImageFormat format, int number, int width = 96, int height = 64) {
    auto page = std::make_unique<TTiffGraphic>();
    page->NewImage(width, height, format, nullptr, 200, 200);
    page->Fill(kWhite);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < number * 4 && x < width; ++x) page->SetPixel(x, y, kBlack);
    if (format != pxBilevel)
        for (int y = 16; y < 40 && y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto v = static_cast<std::uint8_t>(x * 255 / width);
                page->SetPixel(x, y, MakeRgbQuad(v, v, v));
            }
    return page;
}

// The number NumberedPage put on a page: the width of the dark run at the top left, div 4.
inline int NumberOf(const TDibGraphic& page) {
    int x = 0;
    while (x < page.Width() && Luminance(page.GetPixel(x, 2)) < 128) ++x;
    return x / 4;
}

inline void WriteTiff(const std::string& path, const std::vector<TTiffGraphic*>& pages) {
    std::filesystem::remove(path);
    for (TTiffGraphic* page : pages) {
        if (std::filesystem::exists(path)) page->AppendToFile(path);
        else page->SaveToFile(path);
    }
}

inline void WriteTiff(const std::string& path, TImageFormat format, std::vector<int> numbers,
                      TTiffCompression compression) {
    std::vector<std::unique_ptr<TTiffGraphic>> pages;
    std::vector<TTiffGraphic*> raw;
    for (int n : numbers) {
        pages.push_back(NumberedPage(format, n));
        pages.back()->SetCompression(compression);
        raw.push_back(pages.back().get());
    }
    WriteTiff(path, raw);
}

inline void WritePdf(const std::string& path, TImageFormat format, std::vector<int> numbers) {
    std::vector<std::unique_ptr<TTiffGraphic>> pages;
    for (int n : numbers) pages.push_back(NumberedPage(format, n));
    TPdfGraphic writer;
    writer.SaveMultiPage(path, static_cast<int>(pages.size()),
                         [&](void*, int i) -> const TDibGraphic* { return pages[static_cast<std::size_t>(i)].get(); },
                         nullptr);
}

inline void WriteJpeg(const std::string& path, int number) {
    TJpegGraphic jpeg;
    jpeg.Assign(NumberedPage(pxGray256, number).get());
    jpeg.SaveToFile(path);
}

// Every page of a file, read by the project's readers.
inline std::vector<std::unique_ptr<TDibGraphic>> ReadPages(const std::string& path) {
    std::unique_ptr<TDibGraphic> file = CreateDibGraphicFromFileName(path);
    file->SetLoadAllFrames(true);
    file->LoadFromFile(path);
    std::vector<std::unique_ptr<TDibGraphic>> pages;
    const int frames = file->GetFrameCount();
    if (frames == 0) {
        pages.push_back(std::move(file));
        return pages;
    }
    for (int k = 1; k <= frames; ++k) {
        auto page = std::make_unique<TDibGraphic>();
        page->Assign(&file->GetFrame(k));
        pages.push_back(std::move(page));
    }
    return pages;
}

inline std::vector<int> NumbersIn(const std::string& path) {
    std::vector<int> numbers;
    for (const auto& page : ReadPages(path)) numbers.push_back(NumberOf(*page));
    return numbers;
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool HaveTools(std::initializer_list<const char*> tools) {
    for (const char* tool : tools)
        if (FindTool(tool).empty()) return false;
    return true;
}

// The "type" and "enc" columns of pdfimages -list, one "enc" per image.
inline std::vector<std::string> PdfImageCodings(const std::string& path) {
    std::vector<std::string> codings;
    const auto out = RunTool({"pdfimages", "-list", path});
    if (!out) return codings;
    std::istringstream lines(*out);
    std::string line;
    int row = 0;
    while (std::getline(lines, line)) {
        if (row++ < 2) continue;  // the heading and its rule
        std::istringstream fields(line);
        std::string page, num, type, width, height, color, comp, bpc, enc;
        if (fields >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc) codings.push_back(enc);
    }
    return codings;
}

inline bool QpdfClean(const std::string& path) { return RunTool({"qpdf", "--check", path}).has_value(); }

// A temporary folder with the inputs below "in" and the outputs below "out".
class TToolFolders {
protected:
    TTempDir dir;
    // The path of Name below "in", its folders made.
    std::string In(const std::string& name) const {
        const std::string path = dir.File("in/" + name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        return path;
    }
    // The "out" folder, made, with its closing "/".
    std::string OutFolder() const {
        std::filesystem::create_directories(dir.File("out"));
        return dir.File("out/");
    }
};

// Counts what an engine reports.
class TCountingProgress : public IToolProgress {
public:
    int Maximum = 0;
    int Position = 0;
    int StopAfter = -1;  // Stopped() from this many steps on
    std::vector<std::string> Names;
    void Reset(int maximum) override {
        Maximum = maximum;
        Position = 0;
    }
    void Grow(int by) override { Maximum += by; }
    void Advance() override { ++Position, ++steps_; }
    void ShowName(const std::string& name) override { Names.push_back(name); }
    bool Stopped() const override { return StopAfter >= 0 && steps_ >= StopAfter; }

private:
    int steps_ = 0;
};

// Collects the messages the dialogs show instead of opening boxes.
class TMessages {
public:
    TMessages() : previous_(SetMsgBoxHook([this](const std::string& text, TMsgKind) {
                      Shown.push_back(text);
                      return idOk;
                  })) {}
    ~TMessages() { SetMsgBoxHook(previous_); }
    std::vector<std::string> Shown;

private:
    TMsgBoxHook previous_;
};

}  // namespace lumi::test
