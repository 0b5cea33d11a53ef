#pragma once
// TPdfPageWriter: a PDF 1.3 file of one image per page written page by page into a stream, without
// knowing the number of pages in advance. A coded page (Group 4 or DCT) goes in as it is; a decoded
// page is coded as the PDF writer of the image units codes it (black and white as Group 4, grey and
// colour as JPEG at quality 80). Only the page being written is held in memory.

#include <cstdint>
#include <vector>

#include "corrector/tools/PageFiles.h"
#include "image/DibGraphic.h"

namespace lumi {

class TPdfPageWriter {
public:
    // Writes the header at once; Stream must stay valid until Finish.
    explicit TPdfPageWriter(TStream& stream);

    void AddCoded(const TCodedPage& page);
    void AddImage(const TDibGraphic& image);
    // Page Index of File, passed through where it can be, else decoded and coded.
    void AddPage(TPageFile& file, int index);
    // The page tree, catalogue and cross-reference table; the file is complete afterwards.
    void Finish();
    int PageCount() const { return static_cast<int>(pages_.size()); }

    // A decoded page as the writer codes it.
    static TCodedPage Code(const TDibGraphic& image);

private:
    TStream& stream_;
    std::int64_t start_;
    std::vector<std::int64_t> offsets_;  // by object number; 0 for not yet written
    std::vector<int> pages_;

    int NewObject();
    void Begin(int number);
    void Line(const std::string& text);
};

}  // namespace lumi
