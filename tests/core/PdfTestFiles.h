/*
 * Builds PDF text from numbered object bodies held in a TPdfBuilder. Each output method writes the
 * objects in ascending number order, records where each one starts and then emits a
 * cross-reference that points at those offsets, followed by the trailer and startxref. Deflate
 * supplies the Flate data for cross-reference streams and object streams. OnePage sets up a
 * catalog, page tree, page and image that tests change before rendering.
 */
#pragma once
// Small PDF files built in memory for the reader tests: objects with a classic cross-reference table,
// or with a Flate cross-reference stream, and object streams.

#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lumi::test {

// Compresses with zlib's one-call compress into a buffer sized by compressBound, then trims it to
// the length compress reports.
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
    std::map<int, std::string> Objects;
    // Extra trailer keys copied into the classic trailer or the cross-reference stream dictionary;
    // the writers add /Size themselves.
    std::string Trailer = "/Root 1 0 R";

    // A file with one classic cross-reference section.
    std::string Classic() const {
        std::string out = "%PDF-1.4\n";
        std::map<int, std::size_t> offsets;
        WriteObjects(out, offsets);
        // /Size is one past the highest object number: with objects 1, 2, 3 and 5 it is 6, and
        // number 4 gets a free entry with offset 0.
        const int size = offsets.empty() ? 1 : offsets.rbegin()->first + 1;
        const std::size_t xref = out.size();
        // Entry 0 is the head of the free list, with generation 65535.
        out += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f\r\n";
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
        int size = 1;
        if (!offsets.empty()) size = std::max(size, offsets.rbegin()->first + 1);
        // The stream takes the next number after every object and compressed member and is itself
        // counted in /Size: with objects up to 5 and no members, self is 6 and /Size is 7.
        if (!compressed.empty()) size = std::max(size, compressed.rbegin()->first + 1);
        const int self = size;
        ++size;
        const std::size_t xref = out.size();
        const int width = 1 + w1 + w2;
        std::string rows;
        std::string prev(width, '\0');
        for (int n = 0; n < size; ++n) {
            std::string row(width, '\0');
            auto put = [&](int at, int w, std::uint32_t v) {
                // Writes v big-endian into w bytes from position at, keeping only the low bytes:
                // offset 300 with width 2 becomes 0x01 0x2C.
                for (int i = w - 1; i >= 0; --i, v >>= 8) row[at + i] = static_cast<char>(v & 0xff);
            };
            // Type 1 rows hold a file offset and type 2 rows a containing stream and index;
            // numbers with neither stay all zero, which is type 0, a free entry.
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
            if (predictor) {
                // Each row is stored as its bytewise difference from the previous row, wrapping in
                // a char, with the first row taken against zeros; /Columns is set to the full row
                // width so the reader undoes the same rows.
                rows += '\2';  // PNG Up
                for (int i = 0; i < width; ++i) rows += static_cast<char>(row[i] - prev[i]);
            } else {
                rows += row;
            }
            prev = row;
        }
        const std::string data = Deflate(rows);
        out += std::to_string(self) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(size) + " " + Trailer +
               " /W [1 " + std::to_string(w1) + " " + std::to_string(w2) + "] /Filter /FlateDecode" +
               (predictor ? " /DecodeParms << /Columns " + std::to_string(width) + " /Predictor 12 >>" : "") +
               " /Length " + std::to_string(data.size()) + " >>\nstream\r\n" + data + "\r\nendstream\nendobj\n";
        out += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return out;
    }

    // The body of an object stream holding the members in order.
    static std::string ObjectStream(const std::vector<std::pair<int, std::string>>& members) {
        std::string head, body;
        for (const auto& [number, text] : members) {
            // The header pairs each member number with its offset from the start of the body, and
            // /First is the header length: members 1 "A" and 2 "BB" give header "1 0 2 2 " and
            // /First 8.
            head += std::to_string(number) + " " + std::to_string(body.size()) + " ";
            body += text + "\n";
        }
        const std::string data = Deflate(head + body);
        return "<< /Type /ObjStm /N " + std::to_string(members.size()) + " /First " + std::to_string(head.size()) +
               " /Filter /FlateDecode /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
               "\nendstream";
    }

private:
    void WriteObjects(std::string& out, std::map<int, std::size_t>& offsets) const {
        for (const auto& [number, body] : Objects) {
            // The offset is taken before the "N 0 obj" line, where cross-reference entries point;
            // the map yields objects in ascending order.
            offsets[number] = out.size();
            out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
        }
    }
    static std::string Entry(std::size_t offset, bool used) {
        char line[21];
        // Ten offset digits, a space, five generation digits, a space, n or f and CR LF make 20
        // bytes; the 21st byte holds the terminator.
        std::snprintf(line, sizeof line, "%010zu 00000 %c\r\n", offset, used ? 'n' : 'f');
        return line;
    }
};

// A one-page file whose page draws object 5, an image with the given dictionary entries and data.
inline TPdfBuilder OnePage(const std::string& imageEntries, const std::string& data,
                           const std::string& pageExtra = "") {
    // Objects 1, 2, 3 and 5 are the catalog, a one-kid page tree, the page and the image; number 4
    // stays free, and /Length is the exact size of the data.
    TPdfBuilder b;
    b.Objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    b.Objects[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    b.Objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] " + pageExtra +
                   " /Resources << /XObject << /Im0 5 0 R >> >> >>";
    b.Objects[5] = "<< /Type /XObject /Subtype /Image " + imageEntries + " /Length " + std::to_string(data.size()) +
                   " >>\nstream\n" + data + "\nendstream";
    return b;
}

}  // namespace lumi::test
