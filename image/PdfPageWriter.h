#pragma once
// TPdfPageWriter: a PDF 1.3 file of one image per page written page by page into a stream, without
// knowing the number of pages in advance; the same objects as TPdfGraphic's own files. A coded page
// (Group 4 or DCT) goes in as it is; a decoded page is coded as TPdfGraphic codes it (black and white
// as Group 4, grey and colour as JPEG at quality 80). Only the page being written is held in memory.

#include <cstdint>
#include <memory>
#include <vector>

#include "image/DibGraphic.h"

namespace lumi {

// A page image as a PDF image stream carries it.
struct TCodedPage {
    enum class TCoding { Group4, Dct };
    TCoding Coding = TCoding::Group4;
    int Width = 0;
    int Height = 0;
    int Components = 1;     // 1 or 3
    bool Inverted = false;  // black and white swapped (a /Decode of [1 0])
    double PageWidth = 0;   // in points
    double PageHeight = 0;
    std::vector<std::uint8_t> Data;
};

class TPdfFileWriter;

class TPdfPageWriter {
public:
    // Writes the header at once; Stream must stay valid until Finish.
    explicit TPdfPageWriter(TStream& stream);
    ~TPdfPageWriter();
    TPdfPageWriter(const TPdfPageWriter&) = delete;
    TPdfPageWriter& operator=(const TPdfPageWriter&) = delete;

    void AddCoded(const TCodedPage& page);
    // EPdfError for an empty image.
    void AddImage(const TDibGraphic& image);
    // The information, page tree, catalogue and cross-reference table; the file is complete afterwards.
    void Finish();
    int PageCount() const { return static_cast<int>(pages_.size()); }

    // A decoded page as the writer codes it; EPdfError for an empty image.
    static TCodedPage Code(const TDibGraphic& image);

private:
    std::unique_ptr<TPdfFileWriter> file_;
    std::vector<int> pages_;
};

}  // namespace lumi
