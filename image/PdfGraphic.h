#pragma once
// TPdfGraphic: PDF files of one image per page.
//
// Reading: page N is the image that page N draws; a page whose content draws more than one image is
// refused, its first image not being the page, and so is one whose image is drawn inside a form or
// whose palette holds fewer colours than it declares. All the pages of a file loaded at once are read
// from one parse of the file. A DCT image goes to the JPEG reader; every other
// image is wrapped, as the single strip of a small TIFF made in memory, and read by the TIFF reader (a
// Flate image as a Deflate strip, inflated row by row as it is read; one with a PNG predictor or 16-bit
// samples is inflated first). Either way the pixels land in this object without a copy of the page. The
// resolution comes from the image size and the page's /MediaBox; /Rotate turns the page.
// Writing: PDF 1.3, each page the size of its image at the image's resolution; black-and-white pages as
// CCITT Group 4 (made by the TIFF writer), grey and colour pages as JPEG at quality 80.
//
// Errors: EPdfError for a file that is no readable PDF, a page that does not exist or whose image cannot
// be read; the JPEG and TIFF readers' own errors keep their kind, led by "PDF page N: "; the writers'
// errors pass unchanged.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "image/DibGraphic.h"
#include "image/PdfParser.h"

namespace lumi {

// The page source of TPdfGraphic::SaveMultiPage: called with each index from 0 to Count - 1 once and in
// order; the image stays owned by the caller's side and must stay valid until the next call.
using TGetPageFunc = std::function<const TDibGraphic*(void* Data, int Index)>;

// Writes one little-endian TIFF directory into a stream, the TIFF starting at the stream's position.
class TTiffEncoder {
public:
    // Remembers the position as the TIFF's start and writes 8 placeholder bytes there.
    explicit TTiffEncoder(TStream& stream);
    void BeginDirectory();
    void AddLong(std::uint16_t tag, std::uint32_t value);
    void AddShort(std::uint16_t tag, std::uint16_t value);
    // A SHORT array stored after the image data (a colour map).
    void AddShortArray(std::uint16_t tag, std::vector<std::uint16_t> values);
    // Pads to an even position, writes the entries in ascending tag order and, for the first directory,
    // the header that points at it.
    void EndDirectory();

private:
    struct TEntry {
        std::uint16_t Tag;
        std::uint16_t Type;
        std::uint32_t Count;
        std::uint32_t Value;
        std::vector<std::uint16_t> Array;
    };
    TStream& stream_;
    std::int64_t start_;
    std::vector<TEntry> entries_;
    int directories_ = 0;
};

// Reads TIFF directories from a stream, the TIFF starting at the stream's position.
class TTiffDecoder {
public:
    explicit TTiffDecoder(TStream& stream);
    // Raises "msgTIFFInvalidPageNumber" when the chain of directories ends before directory Index.
    void ReadDirectory(int index);
    int FindTag(std::uint16_t tag) const;
    // The 32-bit value field of the tag; raises "Tag %d not found" when it is missing.
    std::uint32_t GetTagValue(std::uint16_t tag) const;

private:
    struct TEntry {
        std::uint16_t Tag;
        std::uint16_t Type;
        std::uint32_t Count;
        std::uint32_t Value;
    };
    TStream& stream_;
    std::int64_t start_;
    bool bigEndian_ = false;
    std::uint32_t firstOffset_ = 0;
    std::vector<TEntry> entries_;
    std::uint16_t Read16();
    std::uint32_t Read32();
};

class TPdfGraphic : public TDibGraphic {
public:
    TPdfGraphic() = default;
    std::unique_ptr<TDibGraphic> CreateNew() const override { return std::make_unique<TPdfGraphic>(); }
    const char* ClassName() const override { return "TPdfGraphic"; }
    const char* ReaderName() const override { return "PDF"; }
    static const TDibGraphicClass& Class();

    // --- reading ------------------------------------------------------------------------------------
    // The page count, 0 for a stream that is no readable PDF.
    int ImageCount(TStream& stream) override;
    // Reads page Index (1-based) straight into the image; EPdfError when the file, the page or its image
    // cannot be read, when the page draws more than one image, or when a Flate predictor's rows are not
    // the image's (its /Columns not the width, its /Colors not the components), the image then keeping
    // what it held. The errors of the JPEG and TIFF readers, and
    // EOutOfResources for a page beyond the bounds of image/MemoryBounds.h, keep their kind with
    // "PDF page N: " before their message; a page that fails once decoding has begun leaves the image
    // empty.
    void LoadImage(TStream& stream, int index) override;
    // Reads page Index (1-based) of the file that Parser has parsed, as LoadImage does; the parser keeps
    // its copy of the file, so that all the pages of a file are read from one parse.
    void LoadParsedPage(TPDFParser& parser, int index);
    // The pixel bytes of the pages from their images' sizes and colours (DCT pages counted as colour).
    std::uint64_t PagesBytes(TStream& stream, int count) override;

    // The TIFF that carries a page image as its only strip.
    static void WrapTiffStrip(TMemoryStream& target, const std::uint8_t* data, std::size_t length, int compression,
                              const TPdfPageInfo& info);
    // The same, the strip written by WriteStrip at the target's position (its length is what it wrote).
    static void WrapTiffStrip(TMemoryStream& target, int compression, const TPdfPageInfo& info,
                              const std::function<void(TMemoryStream&)>& writeStrip);
    // Turns Graphic clockwise by Angle degrees (nothing for 0).
    static void RotatePage(TDibGraphic& graphic, int angle);

    // --- writing ------------------------------------------------------------------------------------
    // The image as a one-page PDF from the stream's position on.
    void SaveToStream(TStream& stream) override;
    // One page per frame (the image itself when it has no frames).
    void SaveAllFramesToStream(TStream& stream);
    void SaveAllFramesToFile(const std::string& fileName);
    // Count pages, each handed over by GetPage; this object takes each page in turn.
    void SaveMultiPage(const std::string& fileName, int count, const TGetPageFunc& getPage, void* data);
    // Rewrites the PDF in Stream with the image as a further page; EPdfError when the stream holds data
    // that is no readable PDF (nothing is written then).
    void AppendToStream(TStream& stream) override;

protected:
    // All the pages from one parse of the file, which is dropped once they are read.
    void LoadFrames(TStream& stream, std::int64_t start, int count) override;

private:
    TPDFParser parser_;

    // Decodes the image of a page whose stream data begins at Data.
    void DecodePage(const std::uint8_t* data, const TPdfPageInfo& info, int index);
};

}  // namespace lumi
