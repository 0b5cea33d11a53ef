#pragma once
// Small PDF files whose tables, shared objects or streams claim far more than the file holds: the
// shapes the PDF reader must read or refuse at a cost that follows the file's pages and bytes. Used by
// the benchmarks and by lumi_hostile_pdfs, which writes them for whole-process measurements.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace lumi::hostile {

inline std::string Deflate(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), 9);
    out.resize(size);
    return out;
}

inline std::string Stream(const std::string& entries, const std::string& data) {
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

inline std::string FlateStream(const std::string& entries, const std::string& data) {
    return Stream(entries + " /Filter /FlateDecode", Deflate(data));
}

// An 8 x 8 grey image.
inline std::string TinyImage() {
    return Stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                  std::string(64, '\x80'));
}

// The objects written one after another; offsets by number.
inline std::string WriteObjects(const std::map<int, std::string>& objects, std::map<int, std::size_t>& offsets) {
    std::string out = "%PDF-1.5\n";
    for (const auto& [number, body] : objects) {
        offsets[number] = out.size();
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    return out;
}

// A file of the objects with a classic cross-reference table; object 1 is the catalog.
inline std::string ClassicPdf(const std::map<int, std::string>& objects) {
    std::map<int, std::size_t> offsets;
    std::string out = WriteObjects(objects, offsets);
    const int size = offsets.rbegin()->first + 1;
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f\r\n";
    for (int n = 1; n < size; ++n) {
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 %c\r\n", offsets.count(n) ? offsets.at(n) : 0,
                      offsets.count(n) ? 'n' : 'f');
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
           "\n%%EOF\n";
    return out;
}

// One row of a cross-reference stream of widths 1 4 2.
inline void PutRow(std::string& rows, int type, std::uint32_t field1, std::uint32_t field2) {
    rows += static_cast<char>(type);
    rows += static_cast<char>(field1 >> 24 & 0xff);
    rows += static_cast<char>(field1 >> 16 & 0xff);
    rows += static_cast<char>(field1 >> 8 & 0xff);
    rows += static_cast<char>(field1 & 0xff);
    rows += static_cast<char>(field2 >> 8 & 0xff);
    rows += static_cast<char>(field2 & 0xff);
}

// Located objects and objects inside object streams (number -> stream, index), with a cross-reference
// stream of widths 1 4 2. Extra rows of type 2 follow the real ones, each naming
// stream Container and index 0; Sections such streams are chained by /Prev, each with the extra rows.
inline std::string XrefStreamPdf(const std::map<int, std::string>& objects,
                                 const std::map<int, std::pair<int, int>>& compressed, int extraRows = 0,
                                 int container = 0, int sections = 1) {
    std::map<int, std::size_t> offsets;
    std::string out = WriteObjects(objects, offsets);
    int size = offsets.rbegin()->first + 1;
    if (!compressed.empty()) size = std::max(size, compressed.rbegin()->first + 1);
    std::size_t previous = 0;
    for (int section = 0; section < sections; ++section) {
        const int self = size + section;
        const std::size_t xref = out.size();
        std::string rows;
        for (int n = 0; n <= self; ++n) {
            if (n == self) PutRow(rows, 1, static_cast<std::uint32_t>(xref), 0);
            else if (offsets.count(n)) PutRow(rows, 1, static_cast<std::uint32_t>(offsets.at(n)), 0);
            else if (compressed.count(n))
                PutRow(rows, 2, static_cast<std::uint32_t>(compressed.at(n).first),
                       static_cast<std::uint32_t>(compressed.at(n).second));
            else PutRow(rows, 0, 0, 0);
        }
        for (int i = 0; i < extraRows; ++i) PutRow(rows, 2, static_cast<std::uint32_t>(container), 0);
        const std::string data = Deflate(rows);
        out += std::to_string(self) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(self + 1 + extraRows) +
               " /Root 1 0 R /W [1 4 2] /Index [0 " + std::to_string(self + 1 + extraRows) + "]" +
               (section > 0 ? " /Prev " + std::to_string(previous) : "") +
               " /Filter /FlateDecode /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
               "\nendstream\nendobj\n";
        previous = xref;
    }
    out += "startxref\n" + std::to_string(previous) + "\n%%EOF\n";
    return out;
}

// Catalog (1), page node (2) listing Pages pages of their own (objects 100 on) with Page as each page's
// entries besides /Type and /Parent; the node has NodeEntries besides.
inline void AddPages(std::map<int, std::string>& objects, int pages, const std::string& page,
                     const std::string& nodeEntries = "") {
    objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        kids += std::to_string(100 + i) + " 0 R ";
        objects[100 + i] = "<< /Type /Page /Parent 2 0 R " + page + " >>";
    }
    objects[2] = "<< /Type /Pages " + nodeEntries + " /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
}

// A page that draws Names names listed, in a cross-reference stream, inside an object stream (object 6)
// that inflates to Bytes bytes and holds none of them; its image (object 5), the first of its XObjects,
// is drawn last. With a form, the page draws one form (object 7) whose XObjects are those names and the
// image, and is refused.
inline std::string ObjectStreamMisses(int names, bool form, std::size_t bytes = 63u << 20) {
    std::map<int, std::string> objects;
    std::string entries, content;
    std::map<int, std::pair<int, int>> compressed;
    for (int i = 0; i < names; ++i) {
        entries += "/X" + std::to_string(i) + " " + std::to_string(1000 + i) + " 0 R ";
        content += "/X" + std::to_string(i) + " Do\n";
        compressed[1000 + i] = {6, i};
    }
    content += "/Im0 Do\n";
    if (form) {
        objects[7] = Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Im0 5 0 R " +
                                entries + ">> >>",
                            content);
        AddPages(objects, 1, "/MediaBox [0 0 8 8] /Contents 4 0 R /Resources << /XObject << /Fm0 7 0 R >> >>");
        objects[4] = Stream("", "/Fm0 Do");
    } else {
        AddPages(objects, 1, "/MediaBox [0 0 8 8] /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R " + entries +
                                 ">> >>");
        objects[4] = Stream("", content);
    }
    objects[5] = TinyImage();
    const std::string head = "900 0 ";
    objects[6] = FlateStream("/Type /ObjStm /N 1 /First " + std::to_string(head.size()),
                             head + "<< >>" + std::string(bytes, ' '));
    return XrefStreamPdf(objects, compressed);
}

// One 8 x 8 page in a file whose cross-reference stream claims Rows more objects, each in
// object stream 6; Sections such streams chained by /Prev.
inline std::string XrefStreamOfManyRows(int rows, int sections) {
    std::map<int, std::string> objects;
    AddPages(objects, 1, "/MediaBox [0 0 8 8] /Resources << /XObject << /Im0 5 0 R >> >>");
    objects[5] = TinyImage();
    objects[6] = FlateStream("/Type /ObjStm /N 1 /First 4", "900 0 << >>");
    return XrefStreamPdf(objects, {}, rows, 6, sections);
}

// Pages pages drawing their image through one /Resources (object 6) whose /XObject has Entries entries,
// the image first; the pages name it, or inherit it from their page node.
inline std::string SharedResources(int pages, int entries, bool inherited) {
    std::map<int, std::string> objects;
    std::string names = "/Im0 5 0 R ";
    for (int i = 1; i < entries; ++i) names += "/X" + std::to_string(i) + " 5 0 R ";
    objects[6] = "<< /XObject << " + names + ">> >>";
    if (inherited)
        AddPages(objects, pages, "/MediaBox [0 0 8 8] /Contents 4 0 R", "/Resources 6 0 R");
    else
        AddPages(objects, pages, "/MediaBox [0 0 8 8] /Contents 4 0 R /Resources 6 0 R");
    objects[4] = Stream("", "/Im0 Do");
    objects[5] = TinyImage();
    return ClassicPdf(objects);
}

// Pages 8 x 8 pages whose content is "/Im0 Do" (object 3) and Times times the stream (object 4) that
// inflates to Bytes spaces.
inline std::string LargeContent(int pages, std::size_t bytes, int times) {
    std::map<int, std::string> objects;
    std::string contents = "[3 0 R ";
    for (int i = 0; i < times; ++i) contents += "4 0 R ";
    contents += "]";
    AddPages(objects, pages, "/MediaBox [0 0 8 8] /Contents " + contents + " /Resources << /XObject << /Im0 5 0 R >> >>");
    objects[3] = Stream("", "/Im0 Do");
    objects[4] = FlateStream("", std::string(bytes, ' '));
    objects[5] = TinyImage();
    return ClassicPdf(objects);
}

// One page under Levels page nodes, each the only kid of the one above; /MediaBox and /Resources are
// given by the top node only.
inline std::string DeepPageTree(int levels) {
    std::map<int, std::string> objects;
    objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    objects[2] = "<< /Type /Pages /MediaBox [0 0 8 8] /Resources << /XObject << /Im0 5 0 R >> >> /Kids [10 0 R] "
                 "/Count 1 >>";
    for (int i = 0; i < levels - 1; ++i) {
        const int parent = i == 0 ? 2 : 9 + i;
        objects[10 + i] = "<< /Type /Pages /Parent " + std::to_string(parent) + " 0 R /Kids [" +
                          std::to_string(11 + i) + " 0 R] /Count 1 >>";
    }
    const int last = levels - 1 == 0 ? 2 : 9 + levels - 1;
    objects[10 + std::max(0, levels - 1)] = "<< /Type /Page /Parent " + std::to_string(last) + " 0 R /Contents 4 0 R >>";
    objects[4] = Stream("", "/Im0 Do");
    objects[5] = TinyImage();
    return ClassicPdf(objects);
}

// An 8 x 8 image of one grey Level, or of one RGB colour.
inline std::string GreyImage(int level) {
    return Stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                  std::string(64, static_cast<char>(level)));
}
inline std::string ColourImage(int red, int green, int blue) {
    std::string pixels;
    for (int i = 0; i < 64; ++i) pixels += {static_cast<char>(red), static_cast<char>(green), static_cast<char>(blue)};
    return Stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceRGB",
                  pixels);
}

// Three pages sharing one /Resources (object 6) that lists /Im0 /Im1 /Im2, 8 x 8 grey at 40, 120 and 200;
// page k draws /Imk, and the pages list no other resources.
inline std::string PagesSharingResourcesOfThreeImages() {
    std::map<int, std::string> objects;
    AddPages(objects, 3, "");
    objects[6] = "<< /XObject << /Im0 10 0 R /Im1 11 0 R /Im2 12 0 R >> >>";
    for (int k = 0; k < 3; ++k) {
        objects[10 + k] = GreyImage(40 + 80 * k);
        objects[20 + k] = Stream("", "q 8 0 0 8 0 0 cm /Im" + std::to_string(k) + " Do Q");
        objects[100 + k] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 8 8] /Resources 6 0 R /Contents " +
                           std::to_string(20 + k) + " 0 R >>";
    }
    return ClassicPdf(objects);
}

// One page whose resources list /A (grey 40) and then /B (grey 200), and whose content draws only /B.
inline std::string PageDrawingItsSecondResource() {
    std::map<int, std::string> objects;
    AddPages(objects, 1, "/MediaBox [0 0 8 8] /Contents 4 0 R /Resources << /XObject << /A 5 0 R /B 6 0 R >> >>");
    objects[4] = Stream("", "q 8 0 0 8 0 0 cm /B Do Q");
    objects[5] = GreyImage(40);
    objects[6] = GreyImage(200);
    return ClassicPdf(objects);
}

// A page that draws /Im0 (8 x 8 grey), then Names names that refer to an object the file lacks, then a
// second image (8 x 8 red). With Padding streams of PaddingBytes each listed before the drawing stream in
// /Contents, the names are left out.
inline std::string TwoImagesBeyondCounting(int names, int padding = 0, std::size_t paddingBytes = 63u << 20) {
    std::map<int, std::string> objects;
    std::string entries = "/Im0 5 0 R ", content = "q 8 0 0 8 0 0 cm /Im0 Do Q\n", contents = "[";
    for (int i = 0; i < names; ++i) {
        entries += "/X" + std::to_string(i) + " 999 0 R ";
        content += "/X" + std::to_string(i) + " Do\n";
    }
    entries += "/Im1 6 0 R";
    content += "q 8 0 0 8 0 0 cm /Im1 Do Q\n";
    for (int i = 0; i < padding; ++i) {
        objects[10 + i] = FlateStream("", std::string(paddingBytes, ' '));
        contents += std::to_string(10 + i) + " 0 R ";
    }
    contents += "4 0 R]";
    AddPages(objects, 1, "/MediaBox [0 0 8 8] /Contents " + contents + " /Resources << /XObject << " + entries + " >> >>");
    objects[4] = Stream("", content);
    objects[5] = TinyImage();
    objects[6] = ColourImage(255, 0, 0);
    return ClassicPdf(objects);
}

// A page that draws Names names, each listed (in a cross-reference stream) inside an object stream of its
// own that inflates to Bytes bytes and holds none of them, then its image (object 5).
inline std::string ObjectStreamPerMissingName(int names, std::size_t bytes = 63u << 20) {
    std::map<int, std::string> objects;
    std::string entries = "/Im0 5 0 R ", content;
    std::map<int, std::pair<int, int>> compressed;
    const std::string head = "900 0 ";
    for (int i = 0; i < names; ++i) {
        entries += "/X" + std::to_string(i) + " " + std::to_string(1000 + i) + " 0 R ";
        content += "/X" + std::to_string(i) + " Do\n";
        compressed[1000 + i] = {10 + i, 0};
        objects[10 + i] = FlateStream("/Type /ObjStm /N 1 /First " + std::to_string(head.size()),
                                      head + "<< >>" + std::string(bytes, ' '));
    }
    content += "/Im0 Do\n";
    AddPages(objects, 1, "/MediaBox [0 0 8 8] /Contents 4 0 R /Resources << /XObject << " + entries + ">> >>");
    objects[4] = Stream("", content);
    objects[5] = TinyImage();
    return XrefStreamPdf(objects, compressed);
}

// Pages 8 x 8 pages (objects 100 on) kept in Streams object streams round-robin: page i in stream i % Streams
// (objects 100 + 2 Pages on); every page draws its own image (objects 100 + Pages on), of grey i % 256, through
// a content stream shared by all. Padding spaces follow each page's dictionary in its stream.
inline std::string PagesRoundRobinInObjectStreams(int pages, int streams, std::size_t padding = 0) {
    std::map<int, std::string> objects;
    std::map<int, std::pair<int, int>> compressed;
    objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(100 + i) + " 0 R ";
    objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    objects[4] = Stream("", "q 8 0 0 8 0 0 cm /Im0 Do Q");
    std::vector<std::string> heads(static_cast<std::size_t>(streams)), bodies(static_cast<std::size_t>(streams));
    for (int i = 0; i < pages; ++i) {
        const std::size_t s = static_cast<std::size_t>(i % streams);
        compressed[100 + i] = {100 + 2 * pages + static_cast<int>(s), i / streams};
        heads[s] += std::to_string(100 + i) + " " + std::to_string(bodies[s].size()) + " ";
        bodies[s] += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 8 8] /Contents 4 0 R /Resources << /XObject << /Im0 " +
                     std::to_string(100 + pages + i) + " 0 R >> >> >>\n" + std::string(padding, ' ');
        objects[100 + pages + i] = GreyImage(i % 256);
    }
    for (std::size_t s = 0; s < heads.size(); ++s)
        objects[100 + 2 * pages + static_cast<int>(s)] =
            FlateStream("/Type /ObjStm /N " + std::to_string((pages - static_cast<int>(s) + streams - 1) / streams) +
                            " /First " + std::to_string(heads[s].size()),
                        heads[s] + bodies[s]);
    return XrefStreamPdf(objects, compressed);
}

// An 8 x 8 page that draws Names names, then its image (object 5). Name i refers to an empty dictionary,
// object 1000 + i, that object stream 10 + i holds after an unsought member (900 + i) at offset 0; Bytes
// of padding follow the sought member (Before false: it is the last member, running to the stream's end)
// or the unsought one (Before true: the sought member stands Bytes into the stream).
inline std::string NamesInObjectStreamsAfterAnUnsoughtMember(int names, std::size_t bytes, bool before) {
    std::map<int, std::string> objects;
    std::map<int, std::pair<int, int>> compressed;
    std::string entries = "/Im0 5 0 R ", content;
    for (int i = 0; i < names; ++i) {
        entries += "/X" + std::to_string(i) + " " + std::to_string(1000 + i) + " 0 R ";
        content += "/X" + std::to_string(i) + " Do\n";
        compressed[900 + i] = {10 + i, 0};
        compressed[1000 + i] = {10 + i, 1};
        const std::string unsought = "<< /Unsought true >>" + std::string(before ? bytes : 1, ' ');
        const std::string head =
            std::to_string(900 + i) + " 0 " + std::to_string(1000 + i) + " " + std::to_string(unsought.size()) + " ";
        objects[10 + i] = FlateStream("/Type /ObjStm /N 2 /First " + std::to_string(head.size()),
                                      head + unsought + "<< /Sought true >>" + std::string(before ? 1 : bytes, ' '));
    }
    content += "q 8 0 0 8 0 0 cm /Im0 Do Q\n";
    AddPages(objects, 1, "/MediaBox [0 0 8 8] /Contents 4 0 R /Resources << /XObject << " + entries + ">> >>");
    objects[4] = Stream("", content);
    objects[5] = TinyImage();
    return XrefStreamPdf(objects, compressed);
}

}  // namespace lumi::hostile
