/*
 * Builds PDF files as strings and runs the checks the PDF tests share. TPdfBuilder keeps object
 * bodies in number order and writes them one after another, noting each byte offset. Classic or
 * WithXrefStream then appends a cross-reference that points at those offsets, so Objects and
 * Trailer must be final before either is called. OnePage fills a builder with a catalogue, page
 * tree, page and image. The other helpers run qpdf and pdfimages through the shell, load and save
 * pages through the graphic classes, and compare two pages exactly or block by block.
 */
#pragma once
// Helpers of the PDF tests: small PDF files built in memory (objects with a classic cross-reference table,
// or with a Flate cross-reference stream, and object streams), reference tools, page comparisons.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "image/DibGraphic.h"
#include "image/PdfGraphic.h"
#include "image/PnmGraphic.h"

namespace lumi::pdftest {

// The buffer starts at compressBound, the most compress can write, and is cut to the length
// compress reports; the zlib-wrapped output is what a /FlateDecode stream holds.
inline std::string Deflate(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

// Objects by number; each body is what stands between "N 0 obj" and "endobj".
class TPdfBuilder {
public:
    // A std::map, so objects are written in ascending number; numbers left out become free entries
    // in the cross-reference.
    std::map<int, std::string> Objects;
    // Pasted verbatim after /Size, into the trailer dictionary by Classic and into the
    // cross-reference stream dictionary by WithXrefStream.
    std::string Trailer = "/Root 1 0 R";

    // A file with one classic cross-reference section.
    std::string Classic() const {
        std::string out = "%PDF-1.4\n";
        std::map<int, std::size_t> offsets;
        WriteObjects(out, offsets);
        // Size is the highest object number plus one: objects 1, 2, 3 and 5 give /Size 6, and
        // entry 4 is then written as free. An empty map gives 1, so only entry 0 is listed.
        const int size = offsets.empty() ? 1 : offsets.rbegin()->first + 1;
        // Taken before "xref" is appended, so startxref gives the offset of that keyword.
        const std::size_t xref = out.size();
        out += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f\r\n";
        // Every number up to size-1 gets an entry so the one subsection stays contiguous; missing
        // numbers are free with offset 0.
        for (int n = 1; n < size; ++n) out += Entry(offsets.count(n) ? offsets.at(n) : 0, offsets.count(n) != 0);
        out += "trailer\n<< /Size " + std::to_string(size) + " " + Trailer + " >>\nstartxref\n" +
               std::to_string(xref) + "\n%%EOF\n";
        return out;
    }

    // A file whose cross-reference is one Flate stream with widths 1, W1, W2 and predictor 12.
    // Compressed maps an object number to (object stream, index).
    std::string WithXrefStream(int w1 = 2, int w2 = 1, const std::map<int, std::pair<int, int>>& compressed = {},
                               bool predictor = true) const {
        std::string out = "%PDF-1.5\n";
        std::map<int, std::size_t> offsets;
        WriteObjects(out, offsets);
        // Size covers direct and compressed objects: objects 1 to 3 plus compressed {7: (6, 0)}
        // give 8.
        int size = 1;
        if (!offsets.empty()) size = std::max(size, offsets.rbegin()->first + 1);
        if (!compressed.empty()) size = std::max(size, compressed.rbegin()->first + 1);
        // The stream itself takes the next free number and is listed in its own table, hence the
        // extra entry.
        const int self = size;
        ++size;
        // Taken before the stream's "N 0 obj" line is appended; it serves both as the stream's own
        // type-1 offset and as startxref.
        const std::size_t xref = out.size();
        // One type byte plus the two field widths: the defaults give rows of 1 + 2 + 1 = 4 bytes.
        const int width = 1 + w1 + w2;
        std::string rows;
        // The Up predictor takes the row above the first row as all zeros.
        std::string prev(width, '\0');
        for (int n = 0; n < size; ++n) {
            std::string row(width, '\0');
            // Writes v big-endian into w bytes starting at at, keeping only the low w bytes: w = 2
            // and v = 0x1234 give 0x12 0x34.
            auto put = [&](int at, int w, std::uint32_t v) {
                for (int i = w - 1; i >= 0; --i, v >>= 8) row[at + i] = static_cast<char>(v & 0xff);
            };
            // Type 1 for the stream itself; the generation field stays zero.
            if (n == self) {
                row[0] = 1;
                put(1, w1, static_cast<std::uint32_t>(xref));
            } else if (offsets.count(n)) {
                row[0] = 1;
                put(1, w1, static_cast<std::uint32_t>(offsets.at(n)));
            } else if (compressed.count(n)) {
                row[0] = 2;
                put(1, w1, static_cast<std::uint32_t>(compressed.at(n).first));
                put(1 + w1, w2, static_cast<std::uint32_t>(compressed.at(n).second));
            }
            // Each byte becomes its difference from the byte above, modulo 256. /Columns below is
            // set to width so a reader undoes this row by row. A number that is neither written
            // nor compressed keeps an all-zero row, which is a free entry.
            if (predictor) {
                rows += '\2';  // PNG Up
                for (int i = 0; i < width; ++i) rows += static_cast<char>(row[i] - prev[i]);
            } else {
                rows += row;
            }
            // prev keeps the raw row, because Up takes its differences against the decoded row
            // above.
            prev = row;
        }
        const std::string data = Deflate(rows);
        // With no separate trailer, the Trailer entries go into this dictionary; /DecodeParms is
        // written only when the predictor is on.
        out += std::to_string(self) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(size) + " " + Trailer +
               " /W [1 " + std::to_string(w1) + " " + std::to_string(w2) + "] /Filter /FlateDecode" +
               (predictor ? " /DecodeParms << /Columns " + std::to_string(width) + " /Predictor 12 >>" : "") +
               " /Length " + std::to_string(data.size()) + " >>\nstream\r\n" + data + "\r\nendstream\nendobj\n";
        out += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return out;
    }

    // The body of an object stream holding the members in order.
    static std::string ObjectStream(const std::vector<std::pair<int, std::string>>& members) {
        // The head pairs each member number with its offset from /First. For members (4, "<<>>")
        // and (6, "7"), head is "4 0 6 5 ", body is "<<>>\n7\n" and /First is 8. The result is an
        // object body for Objects, and its number and member index go into WithXrefStream's
        // compressed map.
        std::string head, body;
        for (const auto& [number, text] : members) {
            head += std::to_string(number) + " " + std::to_string(body.size()) + " ";
            body += text + "\n";
        }
        const std::string data = Deflate(head + body);
        return "<< /Type /ObjStm /N " + std::to_string(members.size()) + " /First " + std::to_string(head.size()) +
               " /Filter /FlateDecode /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
               "\nendstream";
    }

private:
    // Each offset is the position of the "N 0 obj" line, recorded before it is appended; every
    // generation is 0.
    void WriteObjects(std::string& out, std::map<int, std::size_t>& offsets) const {
        for (const auto& [number, body] : Objects) {
            offsets[number] = out.size();
            out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
        }
    }
    // An entry is exactly 20 bytes: a ten-digit offset, a space, "00000", a space, n or f, then CR
    // LF. The 21st byte holds snprintf's terminating null.
    static std::string Entry(std::size_t offset, bool used) {
        char line[21];
        std::snprintf(line, sizeof line, "%010zu 00000 %c\r\n", offset, used ? 'n' : 'f');
        return line;
    }
};

// A one-page file whose page draws object 5, an image with the given dictionary entries and data.
inline TPdfBuilder OnePage(const std::string& imageEntries, const std::string& data,
                           const std::string& pageExtra = "") {
    // Object 4 is never set, so Classic lists it as a free entry. pageExtra lands inside the page
    // dictionary, before /Resources.
    TPdfBuilder b;
    b.Objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    b.Objects[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    b.Objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] " + pageExtra +
                   " /Resources << /XObject << /Im0 5 0 R >> >> >>";
    b.Objects[5] = "<< /Type /XObject /Subtype /Image " + imageEntries + " /Length " + std::to_string(data.size()) +
                   " >>\nstream\n" + data + "\nendstream";
    return b;
}

// Uses the shell's command -v, whose exit status is 0 when the name resolves.
inline bool HaveTool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Output and errors are discarded; the result is std::system's status, where 0 means the command
// succeeded.
inline int RunTool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Collects standard output only, until fread returns 0; the exit status is ignored, and an empty
// string is returned when popen fails.
inline std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// An 8 x 2 one-bit image with K -1, which selects pure two-dimensional CCITT Group 4 coding.
inline const std::string kG4Entries = "/Width 8 /Height 2 /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 >>";

inline std::string Corpus(const std::string& name) { return (lumi::test::CorpusDir() / "pdf" / name).string(); }

// Returns what() of a std::exception thrown by f, or an empty string if nothing is thrown;
// exceptions of other types pass through.
inline std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// ImageToLoad must be set before LoadFromStream, because it picks the page that is read.
inline void LoadPage(TDibGraphic& g, const std::string& file, int page) {
    TMemoryStream stream(file.data(), file.size());
    g.ImageToLoad = page;
    g.LoadFromStream(stream);
}

inline std::string SaveToText(TPdfGraphic& g) {
    TMemoryStream m;
    g.SaveToStream(m);
    return std::string(m.Data().begin(), m.Data().end());
}

// Share of 8x8 blocks whose count of black pixels differs by more than a quarter of the block.
inline double BlockDifference(const TDibGraphic& a, const TDibGraphic& b) {
    // Only whole 8 x 8 blocks inside a's size are counted; partial edge blocks are skipped, and b
    // must be at least as large. A block differs when its black counts are more than 16 apart, for
    // example 40 against 23. A page with no whole block gives 1.0, meaning entirely different.
    int blocks = 0, differing = 0;
    for (int by = 0; by + 8 <= a.Height(); by += 8)
        for (int bx = 0; bx + 8 <= a.Width(); bx += 8) {
            int na = 0, nb = 0;
            for (int y = by; y < by + 8; ++y)
                for (int x = bx; x < bx + 8; ++x) {
                    na += a.GetPixel(x, y) == kBlack;
                    nb += b.GetPixel(x, y) == kBlack;
                }
            ++blocks;
            differing += std::abs(na - nb) > 16;
        }
    return blocks == 0 ? 1.0 : static_cast<double>(differing) / blocks;
}

inline bool SamePixels(const TDibGraphic& a, const TDibGraphic& b) {
    // Padding bytes are ignored: each row compares its used bytes, and in the last byte only the
    // high tailBits. An 11-pixel bilevel row uses 2 bytes with a tail mask of 0xE0. Palettes are
    // not compared.
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.ImageFormat() != b.ImageFormat()) return false;
    const int used = (a.Width() * a.BitCount() + 7) / 8;
    const int tailBits = (a.Width() * a.BitCount()) % 8;
    const std::uint8_t tailMask = tailBits == 0 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - tailBits));
    for (int y = 0; y < a.Height(); ++y) {
        const std::uint8_t* ra = a.ScanLine(y);
        const std::uint8_t* rb = b.ScanLine(y);
        if (std::memcmp(ra, rb, static_cast<std::size_t>(used - 1)) != 0) return false;
        if (((ra[used - 1] ^ rb[used - 1]) & tailMask) != 0) return false;
    }
    return true;
}

inline void RandomPage(TDibGraphic& g, int width, int height, TImageFormat format, unsigned seed, std::uint16_t dpi = 300) {
    g.NewImage(width, height, format, nullptr, dpi, dpi);
    std::mt19937 rnd(seed);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = g.ScanLine(y);
        // In bilevel each byte is 0 with probability 1/7, otherwise 0xFF, so black comes in runs
        // of eight pixels. For any other format the line below overwrites the row with a ramp of
        // (y*4 + i) & 0xFF.
        for (int i = 0; i < g.BytesPerScanLine(); ++i) row[i] = static_cast<std::uint8_t>(rnd() % 7 == 0 ? 0 : 0xFF);
        if (format != pxBilevel)
            for (int i = 0; i < g.BytesPerScanLine(); ++i) row[i] = static_cast<std::uint8_t>((y * 4 + i) & 0xFF);
    }
}

// Writes a 300 x 200 page of Format at Dpi, checks the file with qpdf --check and its image with
// pdfimages -list (coding, colour, size, resolution); a black-and-white page extracted by pdfimages
// must equal the page written.
inline void CheckWrittenPage(TImageFormat format, const std::string& encoding, const std::string& color,
                             std::uint16_t dpi) {
    SCOPED_TRACE(ImageFormatName(format));
    lumi::test::TTempDir dir;
    TPdfGraphic g;
    RandomPage(g, 300, 200, format, 3, dpi);
    const std::string name = dir.File("page.pdf");
    g.SaveToFile(name);
    // The indices below follow the pdfimages -list columns: 2 type, 3 width, 4 height, 5 colour, 8
    // encoding, 12 and 13 x and y resolution.
    EXPECT_EQ(RunTool("qpdf --check " + Quote(name)), 0);
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi ...
    std::istringstream list(Output("pdfimages -list " + Quote(name)));
    std::string text;
    std::vector<std::string> fields;
    while (std::getline(list, text)) {
        std::istringstream words(text);
        std::vector<std::string> row{std::istream_iterator<std::string>(words), {}};
        // Header and separator lines don't start with "1" and are skipped; the last image row of
        // page 1 is kept.
        if (row.size() >= 14 && row[0] == "1") fields = row;
    }
    ASSERT_FALSE(fields.empty()) << "no image in pdfimages -list";
    EXPECT_EQ(fields[2], "image");
    EXPECT_EQ(fields[3], "300");
    EXPECT_EQ(fields[4], "200");
    EXPECT_EQ(fields[5], color);
    EXPECT_EQ(fields[8], encoding);
    EXPECT_EQ(std::stoi(fields[12]), dpi);
    EXPECT_EQ(std::stoi(fields[13]), dpi);
    if (format == pxBilevel) {
        // For a one-bit image, pdfimages writes its first image as <root>-000.pbm, which is the
        // file read back below.
        ASSERT_EQ(RunTool("pdfimages " + Quote(name) + " " + Quote(dir.File("x"))), 0);
        TPnmGraphic extracted;
        extracted.LoadFromFile(dir.File("x-000.pbm"));
        EXPECT_TRUE(SamePixels(g, extracted)) << "pdfimages gives the page written";
    }
}

}  // namespace lumi::pdftest
