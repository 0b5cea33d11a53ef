#pragma once
// TIFF files: every page of a file read into the image, and pages written with one of eight
// compressions, one page per file or appended to a multi-page file. libtiff does the coding through a
// TTiffClient over our own streams, except for Group 4 pages, which are coded here (G4Encoder).
// A page whose decoder reported damaged data is an ETiffError, though the library returned every row;
// a tiled page whose tile is beyond a page's bounds (image/MemoryBounds.h) is EOutOfResources.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "image/DibGraphic.h"

typedef struct tiff TIFF;

namespace lumi {

class TTiffClient;
class TProgressReporter;

enum TTiffCompression : std::uint8_t {
    tcNone = 0,
    tcPackbits = 1,
    tcGroup3_1D = 2,
    tcGroup3_2D = 3,
    tcGroup4 = 4,
    tcZLib = 5,
    tcJpeg = 6,
    tcLzw = 7,
};

// Dots per inch of the resolution tag Tag (TIFFTAG_XRESOLUTION or TIFFTAG_YRESOLUTION) of the current
// page, in the resolution unit Unit (RESUNIT_*), limited to what the image model holds; 0 when absent.
std::uint16_t ResolutionDpi(TIFF* tif, std::uint32_t tag, int unit);

// "None", "Packbits", "CCITT Group 3, 1D", ...; empty for a value above 7.
std::string TTiffCompressionName(TTiffCompression value);

// Whether an image of Format can be written with Value: CCITT only for black and white, JPEG only for
// 256 greys and true colour, nothing above 7.
bool TiffCompressionAllowed(TImageFormat format, TTiffCompression value);

// One of the private text tags 40000..40019.
struct TCustomTiffTag {
    bool Enabled = false;  // the reader takes the tag's text from the file
    std::string Value;
};

class TTiffGraphic : public TDibGraphic {
public:
    TTiffGraphic();
    std::unique_ptr<TDibGraphic> CreateNew() const override { return std::make_unique<TTiffGraphic>(); }
    const char* ClassName() const override { return "TTiffGraphic"; }
    const char* ReaderName() const override { return "TIFF"; }
    static const TDibGraphicClass& Class();

    // --- writing settings --------------------------------------------------------------------
    TTiffCompression Compression() const { return compression_; }
    // The compression of the file the page was read from; nullopt for a page never read. It stays while
    // the page is rebuilt in place (turned, cropped, resized), which gives Compression its default again,
    // and a copy of a TIFF page takes it with the pixels.
    std::optional<TTiffCompression> ReadCompression() const { return readCompression_; }
    // EVadodovaError "%s compression not supported with %s images" when the image format refuses
    // Value; Compression is then left as it was.
    void SetCompression(TTiffCompression value);
    int RowsPerStrip() const { return rowsPerStrip_; }
    // Limited to 1..2147483647.
    void SetRowsPerStrip(long long value);
    std::uint8_t JpegQuality = 70;
    bool LsbFillOrder = false;

    // --- text tags -----------------------------------------------------------------------------
    std::array<TCustomTiffTag, 20> CustomTags;
    std::string DocumentName, ImageDescription, Make, Model, PageName, Software, DateTime, Artist, HostComputer;
    const std::string& GetUserTag1() const { return CustomTags[0].Value; }
    void SetUserTag1(const std::string& text) { CustomTags[0].Value = text; }

    // --- the image model's operations ----------------------------------------------------------
    // Runs the base NewImage, then sets the default compression: tcGroup4 for black and white,
    // tcPackbits for every other format.
    void NewImage(int width, int height, TImageFormat format, const TMaxLogPalette* palette, std::uint16_t xDpi,
                  std::uint16_t yDpi) override;
    // True when the stream begins "II*\0" or "MM\0*"; the stream is moved back by the bytes read.
    bool IsValidFormat(TStream& stream) override;
    // The number of pages (image directories) of the TIFF that begins at the stream's position 0.
    int ImageCount(TStream& stream) override;
    // Reads page Index (1-based) of the TIFF that begins at the stream's position. A page stored in large
    // strips whose rows need converting is decoded a row at a time, without a buffer for the strip.
    void LoadImage(TStream& stream, int index) override;
    // Reads page Index of the TIFF open in Client, which moves there from the page it stands on
    // (TTiffClient::SetPage): pages read in order through one client walk the directories once.
    void ReadPage(TTiffClient& client, int index);
    // The pixel bytes of the first Count pages from their sizes and samples, and what each decodes of
    // tiles that overhang it beyond its own samples, in one walk of the directories.
    std::uint64_t PagesBytes(TStream& stream, int count) override;
    // Of those, only what the pages' reading decodes of tiles beyond their own samples: work done for
    // nothing on every page, however the pages are read.
    std::uint64_t TileBytesBeyondPages(TStream& stream, int count);
    // Writes the image as a one-page TIFF at the stream's position.
    void SaveToStream(TStream& stream) override;
    // Adds the image as a further page of the TIFF in Stream (from its position 0); an empty stream
    // gets a one-page TIFF.
    void AppendToStream(TStream& stream) override;

    enum class TWriteMode { wmNew, wmAppend };
    // The writer: the image as one page of a TIFF at the stream's position 0.
    void WriteTiffImage(TStream& stream, TWriteMode mode, int rowsPerStrip);
    // The image as the next page of the TIFF open for writing in Client (TTiffPageWriter): its tags, its
    // rows and its directory.
    void WritePage(TTiffClient& client);

protected:
    // Reads the pages through one library handle, each directory read on from the one before.
    void LoadFrames(TStream& stream, std::int64_t start, int count) override;
    void AssignExtra(const TDibGraphic& source) override;
    void ImageTaken() override;

private:
    TTiffCompression compression_ = tcNone;
    std::optional<TTiffCompression> readCompression_;
    int rowsPerStrip_ = 2147483647;

    void SetDefaultCompression();
    // The tags and pixels of the image on Client's current page.
    void WriteImage(TTiffClient& client, int rowsPerStrip, TProgressReporter& progress);
    // The pixels of a Group 4 page (most significant bit first), coded a strip at a time.
    void WriteG4Strips(TTiffClient& client, TProgressReporter& progress);
};

}  // namespace lumi
