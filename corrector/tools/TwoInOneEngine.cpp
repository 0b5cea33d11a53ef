#include "corrector/tools/TwoInOneEngine.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "corrector/tools/MultiOneEngine.h"
#include "corrector/tools/RunInputs.h"
#include "corrector/tools/ToolRunError.h"
#include "image/Canvas.h"
#include "image/JpegGraphic.h"
#include "image/PdfGraphic.h"
#include "image/PdfPageWriter.h"
#include "image/TiffGraphic.h"
#include "image/TiffPageWriter.h"
#include "shared/OutputPath.h"
#include "shared/Utils.h"

namespace lumi {

namespace {

enum class TJoinFormat { Tiff, Pdf, Jpeg };

// The format of an entry by its extension; nothing for a file the tool passes over.
std::optional<TJoinFormat> FormatOf(const std::string& path) {
    if (IsTifFile(path)) return TJoinFormat::Tiff;
    if (IsPdfFile(path)) return TJoinFormat::Pdf;
    if (IsJpgFile(path)) return TJoinFormat::Jpeg;
    return std::nullopt;
}

std::unique_ptr<TDibGraphic> NewOfFormat(TJoinFormat format) {
    switch (format) {
        case TJoinFormat::Tiff: return std::make_unique<TTiffGraphic>();
        case TJoinFormat::Pdf: return std::make_unique<TPdfGraphic>();
        case TJoinFormat::Jpeg: break;
    }
    return std::make_unique<TJpegGraphic>();
}

// A file with all its pages, read by the class of Format.
std::unique_ptr<TDibGraphic> LoadWhole(TJoinFormat format, const std::string& path) {
    std::unique_ptr<TDibGraphic> graphic = NewOfFormat(format);
    graphic->SetLoadAllFrames(format != TJoinFormat::Jpeg);
    graphic->LoadFromFile(path);
    return graphic;
}

int PagesOf(const TDibGraphic& graphic) { return std::max(graphic.GetFrameCount(), 1); }

TDibGraphic& PageOf(TDibGraphic& graphic, int page) {
    return graphic.GetFrameCount() > 0 ? graphic.GetFrame(page) : graphic;
}

void CheckTrims(int t1, int t2, int leftWidth, int rightWidth) {
    if (t1 >= leftWidth || t2 >= rightWidth)
        throw ETrimTooWide("The trims leave no column of a page " + std::to_string(leftWidth) + " and " +
                           std::to_string(rightWidth) + " pixels wide");
}

// One run over a job: the pairing walk and the writing of each output.
class TJoinRun {
public:
    TJoinRun(const TJoinJob& job, IToolProgress& progress, TJoinResult& result)
        : job_(job), progress_(progress), result_(result), t1_(std::max(job.TrimLeft, 0)),
          t2_(std::max(job.TrimRight, 0)), inputs_(job.Files), place_(static_cast<int>(job.Files.size())) {}

    // Trims too wide end the run as they are; any other error names the file and page under way.
    void Run() {
        try {
            Walk();
        } catch (const ETrimTooWide&) {
            throw;
        } catch (const std::exception& e) {
            throw place_.ErrorOf(e);
        }
    }

private:
    const TJoinJob& job_;
    IToolProgress& progress_;
    TJoinResult& result_;
    int t1_, t2_;
    TRunInputs inputs_;
    TToolRunPlace place_;

    void Walk() {
        const std::vector<std::string>& files = job_.Files;
        const std::size_t n = files.size();
        progress_.Reset(static_cast<int>(n));
        std::size_t i = 0;
        while (i < n) {
            if (progress_.Stopped()) {
                result_.Stopped = true;
                return;
            }
            i += Step(i);
        }
    }

    // Entry I as the left file, with its partner when it has one; the number of entries used.
    std::size_t Step(std::size_t i) {
        const std::vector<std::string>& files = job_.Files;
        const std::string& entry = files[i];
        place_.StartFile(entry);
        const std::optional<TJoinFormat> format = FormatOf(entry);
        if (!format) {
            progress_.Advance();
            place_.FilesDone();
            return 1;
        }
        const std::unique_ptr<TDibGraphic> left = LoadWhole(*format, entry);
        if (PagesOf(*left) > 1) {
            JoinWithin(*format, *left, entry);
            place_.FilesDone();
            return 1;
        }
        // The partner: the next entry of the tool's formats, in the same folder (any folder after a JPEG).
        const bool hasNext = i + 1 < files.size();
        const std::optional<TJoinFormat> rightFormat = hasNext ? FormatOf(files[i + 1]) : std::nullopt;
        if (!rightFormat || (*format != TJoinFormat::Jpeg && FolderPart(files[i + 1]) != FolderPart(entry))) {
            WriteLone(*format, *left, entry);
            place_.FilesDone();
            return 1;
        }
        const std::string& next = files[i + 1];
        place_.StartFile(next);
        const std::unique_ptr<TDibGraphic> right = LoadWhole(*rightFormat, next);
        if (PagesOf(*right) > 1) {
            // The one-page file is not left out: it stands alone before its neighbour is joined.
            place_.StartFile(entry);
            WriteLone(*format, *left, entry);
            place_.FilesDone();
            place_.StartFile(next);
            JoinWithin(*rightFormat, *right, next);
            place_.FilesDone();
        } else if (*rightFormat != *format) {
            // A joined page has one format: the pair is named, and neither file is written.
            result_.NotJoined.push_back({entry, next});
            progress_.Advance();
            progress_.Advance();
            place_.FilesDone(2);
        } else {
            WritePair(*format, *left, *right, next);
            progress_.Advance();
            place_.FilesDone(2);
        }
        return 2;
    }

    int LoneWidth(const TDibGraphic& page) const {
        CheckTrims(t1_, t2_, page.Width(), page.Width());
        return 2 * page.Width() - t1_ - t2_;
    }

    // The output of Entry, or empty (and the entry listed as skipped) when it would replace an input.
    std::string OutputOf(const std::string& entry) {
        const std::string output = OutputPathBelowSaveFolder(entry, job_.SourceFolder, job_.SaveFolder);
        if (inputs_.Contains(output)) {
            result_.Skipped.push_back(entry);
            return {};
        }
        return output;
    }

    void WriteSingle(TDibGraphic& canvas, const std::string& output) {
        canvas.SaveToFile(output);
        result_.Written.push_back(output);
    }

    void WritePair(TJoinFormat format, const TDibGraphic& left, const TDibGraphic& right, const std::string& entry) {
        const std::string output = OutputOf(entry);
        progress_.Advance();
        if (output.empty()) return;
        const std::unique_ptr<TDibGraphic> canvas = NewOfFormat(format);
        PlacePair(*canvas, left, right, t1_, t2_);
        WriteSingle(*canvas, output);
    }

    // A one-page file alone: on a canvas twice its width for a JPEG, less the trims for TIFF and PDF.
    void WriteLone(TJoinFormat format, const TDibGraphic& left, const std::string& entry) {
        const int width = format == TJoinFormat::Jpeg ? 2 * left.Width() : LoneWidth(left);
        const std::string output = OutputOf(entry);
        progress_.Advance();
        if (output.empty()) return;
        const std::unique_ptr<TDibGraphic> canvas = NewOfFormat(format);
        PlaceLone(*canvas, left, width, t1_);
        WriteSingle(*canvas, output);
    }

    // Pages 1 with 2, 3 with 4, ... of a multi-page file into one output of the same format.
    void JoinWithin(TJoinFormat format, TDibGraphic& file, const std::string& entry) {
        const int n = PagesOf(file);
        progress_.Grow(n - 1);
        const std::string output = OutputOf(entry);
        if (output.empty()) {
            for (int p = 0; p < n; ++p) progress_.Advance();
            return;
        }
        TSafeFileWriter writer(output);
        std::unique_ptr<TPdfPageWriter> pdf;
        std::unique_ptr<TTiffPageWriter> tiff;
        if (format == TJoinFormat::Pdf) pdf = std::make_unique<TPdfPageWriter>(writer.Stream());
        else tiff = std::make_unique<TTiffPageWriter>(writer.Stream());
        TTiffGraphic tiffCanvas;
        TDibGraphic plainCanvas;
        TDibGraphic& canvas = format == TJoinFormat::Tiff ? static_cast<TDibGraphic&>(tiffCanvas) : plainCanvas;
        for (int p = 1; p <= n;) {
            place_.StartPage(p, n);
            const TDibGraphic& left = PageOf(file, p);
            if (p < n) {
                PlacePair(canvas, left, PageOf(file, p + 1), t1_, t2_);
                p += 2;
                progress_.Advance();
                progress_.Advance();
            } else {
                const int width = format == TJoinFormat::Tiff ? 2 * left.Width() : LoneWidth(left);
                PlaceLone(canvas, left, width, t1_);
                p += 1;
                progress_.Advance();
            }
            if (pdf) pdf->AddImage(canvas);
            else tiff->Add(tiffCanvas);
            if (progress_.Stopped()) {
                result_.Stopped = true;
                return;  // the unfinished output is dropped
            }
        }
        if (pdf) pdf->Finish();
        else tiff->Finish();
        writer.Commit();
        result_.Written.push_back(output);
    }
};

}  // namespace

TJoinCheck CheckJoinJob(const TJoinJob& job) {
    if (!DirectoryExists(job.SaveFolder)) return TJoinCheck::NoSaveFolder;
    for (const std::string& file : job.Files)
        if (!IsPathBelow(file, job.SourceFolder)) return TJoinCheck::OutsideSourceFolder;
    return TJoinCheck::Ok;
}

void PlacePair(TDibGraphic& canvas, const TDibGraphic& left, const TDibGraphic& right, int t1, int t2) {
    CheckTrims(t1, t2, left.Width(), right.Width());
    const int leftPart = left.Width() - t1;
    canvas.NewImage(leftPart + right.Width() - t2, left.Height(), left.ImageFormat(), &left.LogPalette(),
                    left.XDpi(), left.YDpi());
    TDibCanvas& c = canvas.Canvas();
    c.BitBlt(0, 0, leftPart, left.Height(), left, 0, 0);
    c.BitBlt(leftPart, 0, right.Width() - t2, right.Height(), right, t2, 0);
    if (right.Height() < left.Height()) {
        // Below a lower right page the new image's zero bytes would be black on most formats.
        c.BrushColor = kWhite;
        c.FillRect({leftPart, right.Height(), canvas.Width(), left.Height()});
    }
}

void PlaceLone(TDibGraphic& canvas, const TDibGraphic& left, int canvasWidth, int t1) {
    const int leftPart = left.Width() - t1;
    if (leftPart <= 0 || canvasWidth < leftPart)
        throw ETrimTooWide("The trims leave no column of a page " + std::to_string(left.Width()) + " pixels wide");
    canvas.NewImage(canvasWidth, left.Height(), left.ImageFormat(), &left.LogPalette(), left.XDpi(), left.YDpi());
    TDibCanvas& c = canvas.Canvas();
    c.BitBlt(0, 0, leftPart, left.Height(), left, 0, 0);
    c.BrushColor = kWhite;
    c.FillRect({leftPart, 0, canvasWidth, left.Height()});
}

TJoinResult TJoinEngine::Run(const TJoinJob& job) {
    if (CheckJoinJob(job) != TJoinCheck::Ok) throw std::logic_error("The join tool has no place to write to");
    TJoinResult result;
    TJoinRun(job, progress_, result).Run();
    return result;
}

}  // namespace lumi
