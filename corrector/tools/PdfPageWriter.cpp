/*
 * Writes a PDF of image pages in one pass. Each AddCoded writes a page's three objects at once.
 * Finish then writes the info, the page tree and the catalogue, whose numbers 1 to 3 were kept
 * free from the start, followed by the cross-reference table. Begin records every object's offset
 * relative to where the stream stood when the writer was made. Decoded pages reach AddCoded
 * through Code.
 */
#include "corrector/tools/PdfPageWriter.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "image/PdfGraphic.h"
#include "image/PdfParser.h"

namespace lumi {

namespace {

// Fixed numbers for the objects Finish writes last; pages take numbers from 4 on, since offsets_
// starts with four entries.
constexpr int kInfo = 1;
constexpr int kPages = 2;
constexpr int kCatalog = 3;

std::string Num(long long v) { return std::to_string(v); }

// Rounds to a whole point, so a page 595.3 points wide is written as 595.
std::string Points(double v) { return Num(static_cast<long long>(std::nearbyint(v))); }

}  // namespace

// offsets_ starts with slot 0 for the free entry plus the three fixed objects; start_ lets the PDF
// begin mid-stream.
TPdfPageWriter::TPdfPageWriter(TStream& stream) : stream_(stream), start_(stream.Position()), offsets_(4, 0) {
    const std::uint8_t head[] = {'%', 'P', 'D', 'F', '-', '1', '.', '3', 0xFF, 0xFE, 0xFD, '\r', '\n'};
    stream_.WriteBuffer(head, sizeof head);
}

// Numbers are handed out in order; the offset stays 0 until Begin writes the object.
int TPdfPageWriter::NewObject() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size()) - 1;
}

void TPdfPageWriter::Begin(int number) {
    offsets_.at(static_cast<std::size_t>(number)) = stream_.Position() - start_;
    Line(Num(number) + " 0 obj");
}

void TPdfPageWriter::Line(const std::string& text) {
    stream_.WriteBuffer(text.data(), text.size());
    stream_.WriteBuffer("\r\n", 2);
}

TCodedPage TPdfPageWriter::Code(const TDibGraphic& image) {
    if (image.IsEmpty()) throw EPdfError("No image for a page");
    // The image units' PDF writer codes the page; its image stream is taken over as it stands.
    TPdfGraphic vehicle;
    vehicle.Assign(&image);
    TMemoryStream pdf;
    vehicle.SaveToStream(pdf);
    pdf.SetPosition(0);
    TPDFParser parser;
    std::optional<TCodedPage> page;
    // Takes page 1 of the one-page PDF the image units wrote; anything but a Group 4 or DCT image
    // there leaves page empty and raises below.
    if (parser.Parse(pdf)) page = CodedPageOf(parser, 1);
    if (!page) throw EPdfError("The PDF writer's page image could not be taken over");
    return std::move(*page);
}

void TPdfPageWriter::AddImage(const TDibGraphic& image) { AddCoded(Code(image)); }

void TPdfPageWriter::AddPage(TPageFile& file, int index) {
    if (const auto coded = file.CodedPage(index)) {
        AddCoded(*coded);
        return;
    }
    AddImage(*file.DecodePage(index));
}

void TPdfPageWriter::AddCoded(const TCodedPage& page) {
    // Three numbers per page in this order: the first page gets 4, 5 and 6, the second 7, 8 and 9.
    const int pageObject = NewObject();
    const int contents = NewObject();
    const int image = NewObject();
    pages_.push_back(pageObject);
    const std::string width = Points(page.PageWidth), height = Points(page.PageHeight);

    Begin(pageObject);
    Line("<</Type /Page");
    Line("/Parent " + Num(kPages) + " 0 R");
    Line("/Resources << /XObject << /Im" + Num(image) + " " + Num(image) + " 0 R >> >>");
    Line("/Contents " + Num(contents) + " 0 R");
    Line("/MediaBox [0 0 " + width + " " + height + "]");
    Line(">>");
    Line("endobj");

    // Scales the unit-square image to fill the MediaBox; Length counts only this text, not the
    // line end Line adds before endstream.
    const std::string text = "q\r\n" + width + " 0 0 " + height + " 0 0 cm\r\n/Im" + Num(image) + " Do\r\nQ\r\n";
    Begin(contents);
    Line("<</Length " + Num(static_cast<long long>(text.size())) + ">>");
    Line("stream");
    Line(text);
    Line("endstream");
    Line("endobj");

    Begin(image);
    Line("<</Type /XObject");
    Line("/Subtype /Image");
    Line("/Width " + Num(page.Width));
    Line("/Height " + Num(page.Height));
    if (page.Coding == TCodedPage::TCoding::Group4) {
        Line("/BitsPerComponent 1");
        Line("/ColorSpace /DeviceGray");
        Line("/Filter /CCITTFaxDecode");
        // K -1 selects pure two-dimensional Group 4 coding.
        Line("/DecodeParms << /K -1 /Columns " + Num(page.Width) + " /Rows " + Num(page.Height) + " >>");
    } else {
        Line("/BitsPerComponent 8");
        Line(page.Components == 1 ? "/ColorSpace /DeviceGray" : "/ColorSpace /DeviceRGB");
        Line("/Filter /DCTDecode");
    }
    if (page.Inverted) Line("/Decode [1 0]");
    Line("/Length " + Num(static_cast<long long>(page.Data.size())));
    Line(">>");
    Line("stream");
    stream_.WriteBuffer(page.Data.data(), page.Data.size());
    // Ends the data's line so endstream starts a line of its own; Length counts the data alone.
    Line("");
    Line("endstream");
    Line("endobj");
}

void TPdfPageWriter::Finish() {
    Begin(kInfo);
    char date[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y%m%d%H%M%S", &local);
    Line("<</Creator (TPdfGraphic)");
    Line("/CreationDate (D:" + std::string(date) + ")");
    Line("/Producer (Norvale Lumidoc)");
    Line(">>");
    Line("endobj");

    Begin(kPages);
    Line("<</Type /Pages");
    Line("/Kids [");
    for (int kid : pages_) Line(Num(kid) + " 0 R");
    Line("]");
    Line("/Count " + Num(static_cast<long long>(pages_.size())));
    Line(">>");
    Line("endobj");

    Begin(kCatalog);
    Line("<</Type /Catalog");
    Line("/Pages " + Num(kPages) + " 0 R");
    Line(">>");
    Line("endobj");

    // startxref needs where the table begins, measured from start_ like every object offset.
    const std::int64_t xref = stream_.Position() - start_;
    Line("xref");
    Line("0 " + Num(static_cast<long long>(offsets_.size())));
    Line("0000000000 65535 f");
    // Each entry is 18 characters plus Line's CR LF, the fixed 20 bytes a cross-reference entry
    // takes.
    for (std::size_t n = 1; n < offsets_.size(); ++n) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010lld 00000 n", static_cast<long long>(offsets_[n]));
        Line(entry);
    }
    Line("trailer");
    // Size counts object 0 as well: with two pages it is 10.
    Line("<</Size " + Num(static_cast<long long>(offsets_.size())) + " /Root " + Num(kCatalog) + " 0 R /Info " +
         Num(kInfo) + " 0 R>>");
    Line("startxref");
    Line(Num(xref));
    Line("%%EOF");
}

}  // namespace lumi
