#pragma once
// TDibGraphic: the one in-memory image of the system, in one of six pixel formats, with its palette,
// its resolution and, for a multi-page file, the list of its pages (frames).
//
// Pixel layout: rows are stored top-down (ScanLine(0) is the first row in memory and the top row of
// the picture), each padded to a multiple of 4 bytes. 1-bit rows hold the leftmost pixel in the most
// significant bit; 4-bit rows the even pixel in the high nibble; 24-bit pixels are blue, green, red.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "image/Colors.h"
#include "image/Errors.h"
#include "image/Geometry.h"
#include "image/MemoryBounds.h"
#include "image/PageMemory.h"
#include "image/Progress.h"
#include "image/Stream.h"

namespace lumi {

class ITimer;
class TDibCanvas;

enum TImageFormat : std::uint8_t {
    pxBilevel = 0,   // 1 bit; palette index 0 black, 1 white
    pxGray16 = 1,    // 4 bits
    pxGray256 = 2,   // 8 bits
    pxColor16 = 3,   // 4 bits
    pxColor256 = 4,  // 8 bits
    pxRgb24 = 5,     // 24 bits, blue, green, red
};

// "Black and white", ...; empty for a value above 5.
std::string ImageFormatName(TImageFormat format);
// 1, 4, 8 or 24; EVadodovaError "Internal error: Invalid image format" for a value above 5.
int ImageFormatBitCount(TImageFormat format);
// ((Width * BitCount + 31) div 32) * 4.
int CalcBytesPerScanLine(int width, int bitCount);
// Exchanges the first and third byte of every 3-byte group of ByteCount div 3 groups.
void SwapRedBlue(std::uint8_t* row, int byteCount);
// Raises EOutOfResources "Out of resources".
[[noreturn]] void RaiseOutOfResources();

struct TPaletteEntry {
    std::uint8_t peRed = 0;
    std::uint8_t peGreen = 0;
    std::uint8_t peBlue = 0;
    std::uint8_t peFlags = 0;
    friend bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};

// A logical palette: version $300 once set, the entry count and 256 entries in red-green-blue order.
struct TMaxLogPalette {
    std::uint16_t palVersion = 0;
    std::uint16_t palNumEntries = 0;
    std::array<TPaletteEntry, 256> palPalEntry{};
    friend bool operator==(const TMaxLogPalette&, const TMaxLogPalette&) = default;
};

void MakeBWPalette(TMaxLogPalette& palette);
void MakeGray16Palette(TMaxLogPalette& palette);
void MakeGray256Palette(TMaxLogPalette& palette);
void MakeColor16Palette(TMaxLogPalette& palette);
void MakeColor256Palette(TMaxLogPalette& palette);
// The default palette of a palettized format, made once and read-only afterwards.
const TMaxLogPalette& DefaultPalette(TImageFormat format);

// The colour table entry of the bitmap header: blue, green, red, 0.
struct TRgbQuadEntry {
    std::uint8_t rgbBlue = 0;
    std::uint8_t rgbGreen = 0;
    std::uint8_t rgbRed = 0;
    std::uint8_t rgbReserved = 0;
};

struct TBitmapInfoHeader {
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

struct TBitmapInfo {
    TBitmapInfoHeader bmiHeader;
    std::array<TRgbQuadEntry, 256> bmiColors{};
};

// Nearest palette index of a colour, with a cache of 1020 slots that is never cleared.
class TRgbToPaletteConverter {
public:
    explicit TRgbToPaletteConverter(const TMaxLogPalette* palette);
    int NearestIndex(TRgbQuadColor color);
    const TMaxLogPalette* Palette() const { return palette_; }
    long long Hits = 0;
    long long Misses = 0;

private:
    struct TSlot {
        std::uint32_t Color = 0;
        std::int16_t Index = -1;
    };
    static constexpr std::size_t kSlots = 1020;
    const TMaxLogPalette* palette_;
    std::array<TSlot, kSlots> cache_{};
};

enum TTransparentPixel : std::uint8_t {
    tpTopLeft = 0,
    tpTopRight = 1,
    tpBottomLeft = 2,
    tpBottomRight = 3,
    tpCustom = 4,
};

class TDibGraphic;

// A registered format class: its name and its virtual constructor.
struct TDibGraphicClass {
    const char* ClassName;
    std::unique_ptr<TDibGraphic> (*Create)();
};

class TDibGraphic {
public:
    TDibGraphic();
    virtual ~TDibGraphic();
    TDibGraphic(const TDibGraphic&) = delete;
    TDibGraphic& operator=(const TDibGraphic&) = delete;

    // The virtual constructor: a new, empty object of the same class.
    virtual std::unique_ptr<TDibGraphic> CreateNew() const;
    virtual const char* ClassName() const { return "TDibGraphic"; }
    // The name of the file format the class reads ("TIFF", "JPEG", ...), for its errors; the base: its class.
    virtual const char* ReaderName() const { return ClassName(); }
    static const TDibGraphicClass& Class();

    // --- shape ---------------------------------------------------------------------------------
    // The only way to give the image a size, format and palette. Palette nullptr takes the format's
    // default; a given palette is copied with its own entry count. A dpi of 0 takes the screen's.
    // Pixel memory starts as all zero bytes. On failure the image is empty and the error passes on.
    virtual void NewImage(int width, int height, TImageFormat format, const TMaxLogPalette* palette,
                          std::uint16_t xDpi, std::uint16_t yDpi);
    // NewImage for a caller that writes every pixel byte of every row before anything reads it: the
    // pixel memory is not zero-filled first (only each row's padding bytes are zeroed), which spares a
    // pass over fresh memory on every page that is decoded or computed whole.
    void NewImageForOverwrite(int width, int height, TImageFormat format, const TMaxLogPalette* palette,
                              std::uint16_t xDpi, std::uint16_t yDpi);
    // Frees the pixels, canvas and converter; keeps ImageFormat, LogPalette, frames and settings.
    void ReleaseImage();
    bool IsEmpty() const { return bits_.empty(); }
    bool GetEmpty() const { return IsEmpty(); }

    int Width() const { return bitmapInfo_.bmiHeader.biWidth; }
    int Height() const { return bitmapInfo_.bmiHeader.biHeight; }
    // Raise EVadodovaError "Dimensions must be change with the NewImage method".
    void SetWidth(int value);
    void SetHeight(int value);
    TImageFormat ImageFormat() const { return imageFormat_; }
    int BitCount() const { return bitmapInfo_.bmiHeader.biBitCount; }
    int BytesPerScanLine() const { return bytesPerScanLine_; }
    std::size_t ImageSize() const { return bits_.size(); }

    // --- rows and pixels (no range checks: callers keep 0 <= X < Width, 0 <= Y < Height) -------
    std::uint8_t* ScanLine(int row) { return bits_.data() + static_cast<std::size_t>(row) * bytesPerScanLine_; }
    const std::uint8_t* ScanLine(int row) const {
        return bits_.data() + static_cast<std::size_t>(row) * bytesPerScanLine_;
    }
    // The first byte of the pixel memory (the top row).
    std::uint8_t* Bits() { return bits_.data(); }
    const std::uint8_t* Bits() const { return bits_.data(); }

    TRgbQuadColor GetPixel(int x, int y) const;
    void SetPixel(int x, int y, TRgbQuadColor color);
    // Palettized images only; EVadodovaError "The image does not have a palette" on true colour.
    std::uint8_t GetPixelIndex(int x, int y) const;
    void SetPixelIndex(int x, int y, std::uint8_t index);
    // Sets every pixel to Color.
    void Fill(TRgbQuadColor color);

    // --- palette -------------------------------------------------------------------------------
    const TMaxLogPalette& LogPalette() const { return logPalette_; }
    // Changing entries here must be followed by SyncColorTable() so the colour table stays equal.
    TMaxLogPalette& LogPalette() { return logPalette_; }
    void SyncColorTable();
    const TBitmapInfo& BitmapInfo() const { return bitmapInfo_; }
    // The nearest-colour search of a palette image, made on first use (a page that is only read and shown
    // never needs its kilobytes); nullptr for a colour or empty image.
    TRgbToPaletteConverter* PaletteConverter();

    // --- resolution ----------------------------------------------------------------------------
    int XPelsPerMeter() const { return bitmapInfo_.bmiHeader.biXPelsPerMeter; }
    int YPelsPerMeter() const { return bitmapInfo_.bmiHeader.biYPelsPerMeter; }
    void SetXPelsPerMeter(int value) { bitmapInfo_.bmiHeader.biXPelsPerMeter = value; }
    void SetYPelsPerMeter(int value) { bitmapInfo_.bmiHeader.biYPelsPerMeter = value; }
    std::uint16_t XDpi() const;
    std::uint16_t YDpi() const;
    std::uint16_t GetXDpi() const { return XDpi(); }
    std::uint16_t GetYDpi() const { return YDpi(); }
    void SetXDpi(std::uint16_t value);
    void SetYDpi(std::uint16_t value);

    // --- transparency --------------------------------------------------------------------------
    bool Transparent = false;
    TTransparentPixel TransparentPixel = tpBottomLeft;
    TRgbQuadColor TransparentColor = kWhite;
    // In the platform's colour order; std::runtime_error "Invalid TransparentPixel" for a bad value.
    TColorRef GetTransparentColor() const;
    // The same colour in pixel order.
    TRgbQuadColor TransparentRgbQuad() const;

    // --- copying and drawing -------------------------------------------------------------------
    // Becomes a copy of Source (size, format, palette, resolution, pixels, FrameInterval); nullptr
    // or an empty source empties the image.
    virtual void Assign(const TDibGraphic* source);
    void AssignTo(TDibGraphic& dest) const { dest.Assign(this); }
    // Becomes what Source holds, as Assign would (the resolution kept in whole dots per inch, the
    // format class's NewImage settings renewed), by taking over its pixel memory without a copy;
    // Source is left empty.
    void TakeImage(TDibGraphic& source);
    // Draws the whole image stretched into Rect of another image's canvas (colour-on-colour).
    void Draw(TDibCanvas& canvas, const TRect& rect) const;
    // The drawing surface over the pixels; EVadodovaError on an empty image.
    TDibCanvas& Canvas();

    // --- events --------------------------------------------------------------------------------
    TVadodovaProgressEvent OnProgress;
    std::function<void(const TDibGraphic* sender)> OnAfterDraw;
    std::function<void(TDibGraphic* sender)> OnChange;
    void Changed() {
        if (OnChange) OnChange(this);
    }

    // --- multi-image files and frames ----------------------------------------------------------
    int ImageToLoad = 1;
    int FrameInterval = 200;
    // The bound on the bytes of a file's pages loaded at once with LoadAllFrames; the machine's own
    // (LoadedPagesBound) applies when it is lower.
    std::uint64_t MaxLoadedPagesBytes = kMaxLoadedPagesBytes;
    bool LoadAllFrames() const { return loadAllFrames_; }
    void SetLoadAllFrames(bool value) { loadAllFrames_ = value; }
    int GetFrameCount() const { return static_cast<int>(frames_.size()); }
    // 1-based; EVadodovaError "Frame %d does not exist" outside 1..count.
    TDibGraphic& GetFrame(int index);
    void SetCurrentFrame(int index);
    int CurrentFrame() const { return currentFrame_; }
    void SetCurrentFrameNumber(int value) { currentFrame_ = value; }
    bool Animate() const { return animate_; }
    void SetAnimate(bool value);
    void AnimationTimer();
    ITimer& FrameTimer() { return *frameTimer_; }

    // Reads page ImageToLoad, or every page into the frames when LoadAllFrames is set. A stream with no
    // byte from its position on raises EVadodovaError "empty file", whatever the class. With
    // LoadAllFrames, a stream in which the class counts no page raises the class's own error for page 1,
    // and pages whose declared sizes (PagesBytes, and kLoadedPageOwnBytes a page) add up past the bound
    // above raise EOutOfResources before any is read (CheckPagesTogether). Any allocation that fails raises EOutOfResources.
    // When the stream is a file,
    // every error is raised again of the same kind, its message led by the file and the class's reader:
    // "Cannot load "<file>" as <ReaderName>: <reason>".
    void LoadFromStream(TStream& stream);
    void LoadFromFile(const std::string& fileName);
    // Writes the current image; the file is replaced only when the whole write succeeded.
    void SaveToFile(const std::string& fileName);
    virtual void SaveToStream(TStream& stream);
    // Appends the image as a further page of an existing multi-image file.
    void AppendToFile(const std::string& fileName);

    virtual bool IsValidFormat(TStream& stream);
    virtual int ImageCount(TStream& stream);
    // The pixel bytes that pages 1 to Count will take together once read, as far as the class can tell
    // without decoding them (a page it cannot tell counts 0). The base: 0.
    virtual std::uint64_t PagesBytes(TStream& stream, int count);
    // Reads image Index (1-based) of the stream into this object through NewImage.
    virtual void LoadImage(TStream& stream, int index);
    // Base: EVadodovaError "The %s format does not support multiple images".
    virtual void AppendToStream(TStream& stream);

protected:
    // Reads pages 1 to Count of the stream, whose file begins at Start, each into a new object of this
    // class handed to AddFrame in page order; a page that fails ends the reading, the pages before it
    // staying. The base reads each page on its own (LoadImage); a class that must read the whole file
    // to find a page reads it once for all of them.
    virtual void LoadFrames(TStream& stream, std::int64_t start, int count);
    void AddFrame(std::unique_ptr<TDibGraphic> frame) { frames_.push_back(std::move(frame)); }
    // Copies the shape-independent part a format class adds; called by Assign after the pixels.
    virtual void AssignExtra(const TDibGraphic& /*source*/) {}
    // Called by TakeImage once the image has its new shape: a format class whose NewImage sets more
    // than the shape sets the same here.
    virtual void ImageTaken() {}

private:
    using TReadPixelProc = std::uint32_t (*)(const std::uint8_t* row, int x);
    using TWritePixelProc = void (*)(std::uint8_t* row, int x, std::uint32_t value);

    // Pixel memory whose growth leaves bytes uninitialised (NewImage zero-fills it explicitly), taken
    // from the page memory (image/PageMemory.h).
    template <class T>
    struct TNoInitAllocator : std::allocator<T> {
        template <class U>
        struct rebind {
            using other = TNoInitAllocator<U>;
        };
        TNoInitAllocator() = default;
        template <class U>
        TNoInitAllocator(const TNoInitAllocator<U>&) noexcept {}
        T* allocate(std::size_t n) {
            if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
            return static_cast<T*>(AllocatePagePixels(n * sizeof(T)));
        }
        void deallocate(T* p, std::size_t) noexcept { FreePagePixels(p); }
        template <class U>
        void construct(U* p) noexcept {
            ::new (static_cast<void*>(p)) U;
        }
        template <class U, class... Args>
        void construct(U* p, Args&&... args) {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    using TPixelBuffer = std::vector<std::uint8_t, TNoInitAllocator<std::uint8_t>>;

    TPixelBuffer bits_;
    bool zeroFillNewImage_ = true;  // cleared only for the duration of NewImageForOverwrite
    TImageFormat imageFormat_ = pxBilevel;
    TBitmapInfo bitmapInfo_;
    TMaxLogPalette logPalette_;
    int bytesPerScanLine_ = 0;
    std::unique_ptr<TDibCanvas> canvas_;
    std::unique_ptr<TRgbToPaletteConverter> paletteConverter_;
    TReadPixelProc readPixelProc_ = nullptr;
    TWritePixelProc writePixelProc_ = nullptr;

    bool loadAllFrames_ = false;
    std::vector<std::unique_ptr<TDibGraphic>> frames_;
    bool animate_ = false;
    std::unique_ptr<ITimer> frameTimer_;
    int currentFrame_ = -1;

    void ShapeImage(int width, int height, TImageFormat format, const TMaxLogPalette* palette,
                    std::uint16_t xDpi, std::uint16_t yDpi);
    void LoadPages(TStream& stream);
};

// What every refusal of a file by a reader begins with: "Cannot load "<file>" as <reader>: ".
std::string LoadErrorLead(const std::string& fileName, const char* reader);

// --- the format registry -------------------------------------------------------------------------

// Registers a format class under an extension (without its dot). A second registration of the same
// extension adds a second pair; lookups find the first.
void RegisterDibGraphic(const std::string& extension, const std::string& description,
                        const TDibGraphicClass& graphicClass);
// The class registered for the file name's extension, or nullptr.
const TDibGraphicClass* FindDibGraphicClass(const std::string& fileName);
// A new, empty object of the class registered for the extension; EVadodovaError
// "Graphic files of %s format are not supported or not registered" when there is none.
std::unique_ptr<TDibGraphic> CreateDibGraphicFromFileName(const std::string& fileName);

struct TRegisteredFormat {
    std::string Extension;  // upper case, no dot
    std::string Description;
    const TDibGraphicClass* Class;
};
// Every registration in order (for file dialogs).
const std::vector<TRegisteredFormat>& RegisteredFormats();

}  // namespace lumi
