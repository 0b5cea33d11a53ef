// The writing side of TPdfGraphic: PDF 1.3 files of one image per page.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include <jpeglib.h>

#include "image/PdfGraphic.h"
#include "image/PdfJpeg.h"
#include "image/PdfPageWriter.h"
#include "image/TiffGraphic.h"
#include "image/Transforms.h"

namespace lumi {

// --- TTiffDecoder --------------------------------------------------------------------------------------

TTiffDecoder::TTiffDecoder(TStream& stream) : stream_(stream), start_(stream.Position()) {
    // The first two bytes give the byte order: "MM" makes every later Read16 and Read32
    // big-endian, and any other pair makes them little-endian.
    std::uint8_t order[2];
    stream_.ReadBuffer(order, 2);
    bigEndian_ = order[0] == 'M' && order[1] == 'M';
    // Skips the TIFF version number without checking it.
    Read16();  // 42
    // The offset of the first image directory, counted from start_, where the TIFF begins in the
    // stream.
    firstOffset_ = Read32();
}

std::uint16_t TTiffDecoder::Read16() {
    std::uint8_t b[2];
    stream_.ReadBuffer(b, 2);
    return bigEndian_ ? static_cast<std::uint16_t>(b[0] << 8 | b[1]) : static_cast<std::uint16_t>(b[1] << 8 | b[0]);
}

std::uint32_t TTiffDecoder::Read32() {
    std::uint8_t b[4];
    stream_.ReadBuffer(b, 4);
    if (bigEndian_) return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
    return std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[1]} << 8 | b[0];
}

void TTiffDecoder::ReadDirectory(int index) {
    entries_.clear();
    std::uint32_t offset = firstOffset_;
    // Walks the chain of directories until the one numbered Index is reached. A next offset of
    // zero, or one of 2^31 or more (negative as a signed value), ends the walk.
    for (int i = 0; offset != 0 && static_cast<std::int32_t>(offset) > 0; ++i) {
        stream_.SetPosition(start_ + offset);
        const std::uint16_t count = Read16();
        // Only the wanted directory's entries are read. Each entry is 12 bytes: tag, type, count
        // and a 4-byte value field.
        if (i == index) {
            for (int k = 0; k < count; ++k) {
                TEntry e{};
                e.Tag = Read16();
                e.Type = Read16();
                e.Count = Read32();
                // A SHORT value stands in the first two bytes of the field.
                if (e.Type == 3 && e.Count == 1) {
                    // Type 3 is SHORT in TIFF. Its single value fills the first two bytes, and the
                    // second Read16 skips the padding so that the next entry starts on time.
                    e.Value = Read16();
                    Read16();
                } else {
                    // For other entries the 4-byte field is kept as it stands: the value itself or
                    // the offset of the values.
                    e.Value = Read32();
                }
                entries_.push_back(e);
            }
            return;
        }
        // Jumps past the entries to the next-directory pointer. For example, a directory of 10
        // entries at offset 8 has its pointer at 8 + 2 + 120 = 130.
        stream_.SetPosition(start_ + offset + 2 + std::int64_t{count} * 12);
        const std::uint32_t next = Read32();
        // A directory that points to itself ends the walk instead of looping.
        if (next == offset) break;
        offset = next;
    }
    // Reached when the chain ends before directory Index.
    throw EVadodovaError("msgTIFFInvalidPageNumber");
}

// A linear search that returns the first entry with Tag, or -1.
int TTiffDecoder::FindTag(std::uint16_t tag) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].Tag == tag) return static_cast<int>(i);
    return -1;
}

std::uint32_t TTiffDecoder::GetTagValue(std::uint16_t tag) const {
    const int i = FindTag(tag);
    // A missing tag throws, naming its number.
    if (i < 0) throw EVadodovaError(Format("Tag %d not found", tag));
    return entries_[static_cast<std::size_t>(i)].Value;
}

// --- the file writer -----------------------------------------------------------------------------------

namespace {

std::string Num(long long v) {
    char buffer[24];
    // 24 characters hold any long long, so to_chars always succeeds here and r.ptr marks the end
    // of the digits.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

// Points for a number of pixels; a resolution of 0 counts as 72 dpi and no page is 0 points wide.
long long PageSize(int pixels, int dpi) {
    // A non-positive resolution is read as 72 dpi, so that a pixel counts as one point.
    if (dpi <= 0) dpi = 72;
    // The multiplication is done in long long so that large pixel counts cannot overflow int.
    // Example: 2480 pixels at 300 dpi gives 2480 * 72 / 300 = 595.2, which rounds to 595 points.
    const double points = std::nearbyint(static_cast<double>(static_cast<long long>(pixels) * 72) / dpi);
    return std::max(1LL, static_cast<long long>(points));
}

// The Group 4 code of a black-and-white page: the single strip of the TIFF writer's output.
std::vector<std::uint8_t> Group4Code(const TDibGraphic& image) {
    TTiffGraphic tiff;
    tiff.Assign(&image);
    tiff.SetCompression(tcGroup4);
    // One strip spans the whole height, so the strip offset and strip byte count tags (273 and
    // 279) together delimit the entire Group 4 code.
    tiff.SetRowsPerStrip(image.Height());
    TMemoryStream m;
    tiff.SaveToStream(m);
    m.SetPosition(0);
    TTiffDecoder decoder(m);
    decoder.ReadDirectory(0);
    const std::uint64_t offset = decoder.GetTagValue(273);
    const std::uint64_t count = decoder.GetTagValue(279);
    // A strip reaching past the written bytes throws rather than copying out of range.
    if (offset + count > m.Data().size()) throw EVadodovaError("Group 4 strip lies outside the TIFF");
    return std::vector<std::uint8_t>(m.Data().begin() + static_cast<std::ptrdiff_t>(offset),
                                     m.Data().begin() + static_cast<std::ptrdiff_t>(offset + count));
}

// The longest side a JPEG may have.
constexpr int kMaxJpegSide = JPEG_MAX_DIMENSION;

// The JPEG code of a grey or colour page, converted to 256 greys or true colour first when needed;
// EPdfError for a page that a JPEG cannot hold.
std::vector<std::uint8_t> JpegCode(const TDibGraphic& image, TImageFormat format) {
    // The sides are checked before any conversion, so a page too large for a JPEG fails before
    // work is spent on it.
    if (image.Width() > kMaxJpegSide || image.Height() > kMaxJpegSide)
        throw EPdfError("A page of " + std::to_string(image.Width()) + " x " + std::to_string(image.Height()) +
                        " pixels is too large for a JPEG page of a PDF: at most " + std::to_string(kMaxJpegSide) +
                        " pixels a side");
    // No conversion is done when the image is already in the target format.
    if (image.ImageFormat() == format) return WritePdfJpeg(image);
    TDibGraphic converted;
    TImageFormatTransform transform;
    transform.Format = format;
    // The conversion writes into a separate graphic, because image is const.
    transform.ApplyOnDest(image, converted);
    return WritePdfJpeg(converted);
}

// A decoded page coded for a PDF: black and white as Group 4, any other page as JPEG of 256 greys or
// true colour.
TCodedPage CodePage(const TDibGraphic& image) {
    TCodedPage page;
    page.Width = image.Width();
    page.Height = image.Height();
    // Each axis uses its own resolution, so a page with unequal X and Y dpi keeps its proportions
    // in points.
    page.PageWidth = static_cast<double>(PageSize(image.Width(), image.XDpi()));
    page.PageHeight = static_cast<double>(PageSize(image.Height(), image.YDpi()));
    // Only bilevel images take Group 4. Every other format is sent to JPEG.
    if (image.ImageFormat() == pxBilevel) {
        page.Coding = TCodedPage::TCoding::Group4;
        page.Data = Group4Code(image);
    } else {
        // Both grey formats become one component at 256 greys. Every other format becomes 24-bit
        // RGB with three components.
        const bool grey = image.ImageFormat() == pxGray16 || image.ImageFormat() == pxGray256;
        page.Coding = TCodedPage::TCoding::Dct;
        page.Components = grey ? 1 : 3;
        page.Data = JpegCode(image, grey ? pxGray256 : pxRgb24);
    }
    return page;
}

// Page k of a multi-page layout.
struct TPageNumbers {
    int Page, Contents, Resources, Image;
};
// Objects 1 to 3 are the info, page tree and catalog, and each page takes the next four numbers:
// page 0 uses 4 to 7, page 1 uses 8 to 11.
TPageNumbers MultiPageNumbers(int k) { return {4 + 4 * k, 5 + 4 * k, 6 + 4 * k, 7 + 4 * k}; }

std::vector<int> MultiPageKids(int count) {
    std::vector<int> kids;
    // The page tree's kids are the page objects, in page order.
    for (int k = 0; k < count; ++k) kids.push_back(4 + 4 * k);
    return kids;
}

}  // namespace

// The object table and the line writer of one PDF; positions count from the PDF's first byte. The table
// grows to the highest object number written.
class TPdfFileWriter {
public:
    // The table starts with tableSize zeroed positions. Entry 0 is never set, because it is the
    // free head of the cross-reference table.
    TPdfFileWriter(TStream& stream, int tableSize)
        : stream_(stream), start_(stream.Position()), positions_(static_cast<std::size_t>(tableSize), 0) {}

    void Header() {
        const std::uint8_t head[] = {'%', 'P', 'D', 'F', '-', '1', '.', '3', 0xFF, 0xFE, 0xFD, '\r', '\n'};
        stream_.WriteBuffer(head, sizeof head);
    }
    void Line(const std::string& text) {
        stream_.WriteBuffer(text.data(), text.size());
        // Every line ends in CR LF.
        stream_.WriteBuffer("\r\n", 2);
    }
    void Raw(const void* data, std::size_t size) { stream_.WriteBuffer(data, size); }
    // "N 0 obj" and the "<<" that the dictionary's first line follows directly.
    void BeginObject(int number) {
        const auto n = static_cast<std::size_t>(number);
        // The table grows to the highest number written. A gap left by skipped numbers keeps
        // position 0.
        if (n >= positions_.size()) positions_.resize(n + 1, 0);
        // Positions are relative to start_, so a PDF written after other bytes in the stream still
        // gets correct offsets.
        positions_[n] = stream_.Position() - start_;
        Line(Num(number) + " 0 obj");
        // "<<" has no line end, so the next Line continues on the same line; the Resources line
        // begins with a space for this reason.
        Raw("<<", 2);
    }

    void Info() {
        BeginObject(1);
        char date[32] = "";
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // The date is local time as 14 digits, year through second, and gets the "D:" prefix
        // below.
        std::strftime(date, sizeof date, "%Y%m%d%H%M%S", &local);
        Line("/Creator (TPdfGraphic)");
        Line("/CreationDate (" + Escape(std::string("D:") + date) + ")");
        Line("/Producer (Norvale Lumidoc)");
        Line("/Author ()");
        Line("/Title ()");
        Line("/Subject ()");
        Line("/Keywords ()");
        Line(">>");
        Line("endobj");
    }
    void Pages(const std::vector<int>& kids) {
        BeginObject(2);
        Line("/Type /Pages");
        Line("/Kids [");
        for (int kid : kids) Line(Num(kid) + " 0 R");
        Line("]");
        Line("/Count " + Num(static_cast<long long>(kids.size())));
        Line(">>");
        Line("endobj");
    }
    void Catalog(int number) {
        BeginObject(number);
        Line("/Type /Catalog");
        Line("/Pages 2 0 R");
        Line("/PageLayout /SinglePage");
        Line("/PageMode /UseNone");
        Line(">>");
        Line("endobj");
    }
    void XrefAndTrailer(int catalog) {
        // The offset of the "xref" keyword, which startxref reports at the end.
        const std::int64_t xref = stream_.Position() - start_;
        Line("xref");
        // A single subsection from object 0 covers the whole table, so every number up to the
        // highest written gets an entry.
        Line("0 " + Num(static_cast<long long>(positions_.size())));
        Line("0000000000 65535 f");
        for (std::size_t n = 1; n < positions_.size(); ++n) {
            char entry[32];
            // The 10-digit offset, 5-digit generation and "n", plus the CR LF that Line adds, make
            // each entry the 20 bytes a classic table requires.
            std::snprintf(entry, sizeof entry, "%010lld 00000 n", static_cast<long long>(positions_[n]));
            Line(entry);
        }
        Line("trailer");
        Line("<<");
        // /Size is the table length, one more than the highest object number.
        Line("/Size " + Num(static_cast<long long>(positions_.size())));
        Line("/Root " + Num(catalog) + " 0 R");
        Line("/Info 1 0 R");
        Line(">>");
        Line("startxref");
        Line(Num(xref));
        Line("%%EOF");
    }

    // One page; ImageBeforeContents gives the order of the appended page.
    void Page(const TCodedPage& image, const TPageNumbers& n, bool imageBeforeContents) {
        // MediaBox and content use the same whole-point sizes, so the image fills the page
        // exactly.
        const auto width = static_cast<long long>(std::nearbyint(image.PageWidth));
        const auto height = static_cast<long long>(std::nearbyint(image.PageHeight));
        BeginObject(n.Page);
        Line("/Type /Page");
        Line("/Parent 2 0 R");
        Line("/Resources " + Num(n.Resources) + " 0 R");
        Line("/Contents [" + Num(n.Contents) + " 0 R]");
        Line("/MediaBox [0 0 " + Num(width) + " " + Num(height) + "]");
        Line(">>");
        Line("endobj");

        BeginObject(n.Resources);
        // The resource name embeds the image's object number, so each page's name is distinct, and
        // Contents draws by the same name.
        Line(" /XObject << /Im" + Num(n.Image) + " " + Num(n.Image) + " 0 R >>");
        Line("/Font << >>");
        Line(">>");
        Line("endobj");

        // The order only decides the byte order in the file. References go by number, so either
        // order is readable.
        if (imageBeforeContents) {
            ImageObject(image, n.Image);
            Contents(n.Contents, n.Image, width, height);
        } else {
            Contents(n.Contents, n.Image, width, height);
            ImageObject(image, n.Image);
        }
    }

private:
    TStream& stream_;
    std::int64_t start_;
    std::vector<std::int64_t> positions_;

    static std::string Escape(const std::string& text) {
        std::string out;
        for (char c : text) {
            // Parentheses and backslashes are escaped so that the literal string stays balanced,
            // and CR is written as \r.
            if (c == '(' || c == ')' || c == '\\') out += '\\';
            if (c == '\r') {
                out += "\\r";
                continue;
            }
            out += c;
        }
        return out;
    }

    void Contents(int number, int image, long long width, long long height) {
        // Saves the graphics state, then maps the image's unit square onto the page, draws it and
        // restores the state. Example: a 595 by 842 page gives "595 0 0 842 0 0 cm".
        const std::string text = "q\r\n1 0 0 1 0 0 cm\r\n" + Num(width) + " 0 0 " + Num(height) + " 0 0 cm\r\n/Im" +
                                 Num(image) + " Do\r\nQ\r\n";
        BeginObject(number);
        // The text already ends in CR LF, so /Length counts it whole. The extra CR LF that Line
        // adds is the end-of-line before endstream.
        Line("/Length " + Num(static_cast<long long>(text.size())));
        Line(">>");
        Line("stream");
        Line(text);
        Line("endstream");
        Line("endobj");
    }

    void ImageObject(const TCodedPage& image, int number) {
        BeginObject(number);
        Line("/Type /XObject");
        Line("/Subtype /Image");
        Line("/Name /Im" + Num(number));
        Line("/Width " + Num(image.Width));
        Line("/Height " + Num(image.Height));
        if (image.Coding == TCodedPage::TCoding::Group4) {
            Line("/BitsPerComponent 1");
            Line("/ColorSpace /DeviceGray");
        } else {
            Line("/BitsPerComponent 8");
            Line(image.Components == 1 ? "/ColorSpace /DeviceGray" : "/ColorSpace /DeviceRGB");
        }
        // Decode [1 0] reverses the sample values of a one-component image.
        if (image.Inverted) Line("/Decode [1 0]");
        // /Length is the exact size of the coded data. The Line("") after the data adds the
        // end-of-line outside that count.
        Line("/Length " + Num(static_cast<long long>(image.Data.size())));
        if (image.Coding == TCodedPage::TCoding::Group4)
            Line("/Filter [/CCITTFaxDecode] /DecodeParms[<< /Columns " + Num(image.Width) + " /Rows " +
                 Num(image.Height) + " /K -1 >>]");
        else
            Line("/Filter /DCTDecode");
        Line(">>");
        Line("stream");
        Raw(image.Data.data(), image.Data.size());
        Line("");
        Line("endstream");
        Line("endobj");
    }
};

void TPdfGraphic::SaveToStream(TStream& stream) {
    // The single-page layout: 1 info, 2 page tree, 3 page, 4 resources, 5 catalog, 6 contents, 7
    // image. A table of 8 covers objects 0 to 7.
    TPdfFileWriter w(stream, 8);
    w.Header();
    w.Info();
    w.Pages({3});
    // In the order {Page, Contents, Resources, Image}.
    w.Page(CodePage(*this), {3, 6, 4, 7}, true);
    w.Catalog(5);
    w.XrefAndTrailer(5);
}

void TPdfGraphic::SaveAllFramesToStream(TStream& stream) {
    const int frames = GetFrameCount();
    // With no frames, a non-empty image still gives one page from the current image; an empty one
    // gives none.
    const int count = frames == 0 && !IsEmpty() ? 1 : frames;
    const int previous = CurrentFrame();
    TPdfFileWriter w(stream, 4 + 4 * count);
    w.Header();
    w.Info();
    w.Pages(MultiPageKids(count));
    for (int k = 0; k < count; ++k) {
        // Frames are numbered from 1.
        if (frames > 0) SetCurrentFrame(k + 1);
        w.Page(CodePage(*this), MultiPageNumbers(k), false);
    }
    // The frame shown before is restored only when it was a valid frame number.
    if (frames > 0 && previous >= 1 && previous <= frames) SetCurrentFrame(previous);
    w.Catalog(3);
    w.XrefAndTrailer(3);
}

void TPdfGraphic::SaveAllFramesToFile(const std::string& fileName) {
    // Commit is reached only when the whole PDF has been written; an exception on the way skips
    // it.
    TSafeFileWriter writer(fileName);
    SaveAllFramesToStream(writer.Stream());
    writer.Commit();
}

void TPdfGraphic::SaveMultiPage(const std::string& fileName, int count, const TGetPageFunc& getPage, void* data) {
    // A negative count is treated as zero pages.
    if (count < 0) count = 0;
    TSafeFileWriter writer(fileName);
    TPdfFileWriter w(writer.Stream(), 4 + 4 * count);
    w.Header();
    w.Info();
    w.Pages(MultiPageKids(count));
    for (int k = 0; k < count; ++k) {
        const TDibGraphic* page = getPage(data, k);
        if (page == nullptr || page->IsEmpty()) throw EPdfError(Format("No image for page %d", k + 1));
        // Each page is assigned into this graphic, which therefore holds the last page afterwards.
        Assign(page);
        w.Page(CodePage(*this), MultiPageNumbers(k), false);
    }
    w.Catalog(3);
    w.XrefAndTrailer(3);
    writer.Commit();
}

void TPdfGraphic::AppendToStream(TStream& stream) {
    TProgressReporter progress(OnProgress, this);
    progress.Start();
    TPdfGraphic reader;
    stream.SetPosition(0);
    int n = 0;
    // An empty stream holds no pages, so only the new page is written.
    if (stream.Size() > 0) {
        n = reader.ImageCount(stream);
        // A non-empty stream in which no image can be counted is refused rather than overwritten.
        if (n == 0) throw EPdfError("Cannot add a page: the file is not a readable PDF file");
    }
    TMemoryStream m;
    // The new file is built in memory, because the existing pages are still read from stream while
    // it is being written.
    TPdfFileWriter w(m, 4 + 4 * (n + 1));
    w.Header();
    w.Info();
    w.Pages(MultiPageKids(n + 1));
    std::uint8_t last = 255;
    for (int j = 1; j <= n; ++j) {
        stream.SetPosition(0);
        // Each existing page is decoded and coded again, not copied. The position is reset first,
        // since every load reads from the start.
        reader.LoadImage(stream, j);
        w.Page(CodePage(reader), MultiPageNumbers(j - 1), false);
        last = ReportProgress(OnProgress, this, j - 1, 0, n, last);
    }
    // The new page comes last, with its image object before its contents.
    w.Page(CodePage(*this), MultiPageNumbers(n), true);
    w.Catalog(3);
    w.XrefAndTrailer(3);
    stream.SetPosition(0);
    stream.WriteBuffer(m.Data().data(), m.Data().size());
    // The size is cut to the new length, so bytes left over from a longer old file are dropped.
    stream.SetSize(stream.Position());
    progress.Finish();
}

// --- the page-by-page writer ---------------------------------------------------------------------------

TPdfPageWriter::TPdfPageWriter(TStream& stream) : file_(std::make_unique<TPdfFileWriter>(stream, 4)) {
    // Only the header is written now. The table starts at 4 entries and grows as pages are added.
    file_->Header();
}

TPdfPageWriter::~TPdfPageWriter() = default;

TCodedPage TPdfPageWriter::Code(const TDibGraphic& image) {
    if (image.IsEmpty()) throw EPdfError("No image for a page");
    return CodePage(image);
}

void TPdfPageWriter::AddImage(const TDibGraphic& image) { AddCoded(Code(image)); }

void TPdfPageWriter::AddCoded(const TCodedPage& page) {
    // Page numbers follow the pages added so far, using the multi-page layout.
    const TPageNumbers numbers = MultiPageNumbers(PageCount());
    file_->Page(page, numbers, false);
    pages_.push_back(numbers.Page);
}

// Info, page tree and catalog come after the pages, because the tree must list every kid. Their
// offsets are recorded wherever they land, so the table stays in number order.
void TPdfPageWriter::Finish() {
    file_->Info();
    file_->Pages(pages_);
    file_->Catalog(3);
    file_->XrefAndTrailer(3);
}

}  // namespace lumi
