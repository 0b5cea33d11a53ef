#pragma once
// The pages of one source file of the page tools (TIFF, PDF or JPEG, chosen by the extension), read
// either as coded data that can go into another file as it is, or decoded into an image.
//
// Pass-through, in place of decoding and coding again:
// - a TIFF page in strips with compression none, PackBits, CCITT, LZW or Deflate (grey, black and
//   white, palette or RGB samples) is copied into another TIFF strip by strip (CopyTiffPage), one strip
//   in memory at a time, when its strips together claim no more bytes than the file holds;
// - a single-strip white-is-zero Group 4 page of a TIFF, the Group 4 or DCT image of an unturned PDF page, and a JPEG
//   file of 8-bit grey or colour samples are PDF image streams as they stand (CodedPage).
// Every other page is decoded (DecodePage) and coded by the writer. Only the file's own pages are held:
// a PDF keeps its bytes, a TIFF or JPEG file only its open stream. A TIFF is read through one library
// handle, which moves on from page to page: pages taken in order walk its directories once. Every
// refusal of a TIFF or PDF is led as the loader leads it: Cannot load "<file>" as <reader>: <cause>.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/DibGraphic.h"
#include "image/PdfPageWriter.h"

namespace lumi {

class TPDFParser;
class TTiffPageWriter;

// Points for a number of pixels at a resolution; 0 dpi counts as the screen's, and no page is 0 wide.
double PointsOf(int pixels, int dpi);

class TPageFile {
public:
    virtual ~TPageFile() = default;
    // The reader for Path by its extension (".tif" before ".pdf" before ".jpg"/".jpeg"), or nullptr
    // for any other file. EFOpenError when the file cannot be opened, EVadodovaError "empty file" when
    // it holds no byte.
    static std::unique_ptr<TPageFile> Open(const std::string& path);

    // The number of pages; a PDF that does not parse raises the loader's refusal of it, led by the file
    // and the reader as every refusal of a PDF page is. A TIFF whose pages decode far more of their tiles
    // than they hold (CheckDecodedBeyondPages: many small pages sharing one huge tile) is refused here,
    // before any page is decoded; a file whose pages are merely many or large is read page by page.
    virtual int PageCount() = 0;
    // Page Index (1-based) decoded; the format's error when it cannot be read.
    virtual std::unique_ptr<TDibGraphic> DecodePage(int index) = 0;
    // Page Index as a PDF image stream, or nothing when it must be decoded.
    virtual std::optional<TCodedPage> CodedPage(int /*index*/) { return std::nullopt; }
    // Writes page Index, as coded, as the next page of Dest; False, with Dest untouched, when the page
    // must be decoded (among others a page whose strips share bytes).
    virtual bool CopyTiffPage(int /*index*/, TTiffPageWriter& /*dest*/) { return false; }
};

// The header of a JPEG stream as far as a PDF needs it; nothing when it is no 8-bit baseline or
// progressive JPEG of 1 or 3 components.
struct TJpegHeader {
    int Width = 0;
    int Height = 0;
    int Components = 0;
    int XDpi = 0;  // from the JFIF density, 0 when none
    int YDpi = 0;
};
std::optional<TJpegHeader> ReadJpegHeader(const std::uint8_t* data, std::size_t size);

// Page Index (1-based) of a parsed PDF as it stands in the file: its Group 4 or DCT image on an unturned
// page; nothing for any other page.
std::optional<TCodedPage> CodedPageOf(TPDFParser& parser, int index);

// Writes a coded Group 4 page as the next page of Dest, one white-is-zero strip; EVadodovaError for an
// inverted page.
void AppendGroup4Strip(const TCodedPage& page, TTiffPageWriter& dest);

// Raises when pages cannot be added after those of the TIFF at Path (TTiffClient::CheckAppendable: its
// directories loop or cannot be read), led by "Cannot add pages to "<path>": ". An empty file takes them
// as a new TIFF.
void CheckTiffAppendable(const std::string& path);

// Writes page Index of File as the next page of Dest: copied as coded where it can be; else decoded, a
// TIFF page keeping the compression it was read with and any other page taking the TIFF writer's choice
// for a new image (Group 4 for black and white, PackBits otherwise).
void AppendTiffPage(TPageFile& file, int index, TTiffPageWriter& dest);

// Adds page Index of File to Pdf: passed through where it can be (CodedPage), else decoded and coded.
void AddPdfPage(TPdfPageWriter& pdf, TPageFile& file, int index);

}  // namespace lumi
