#include "image/PdfGraphic.h"

#include <algorithm>
#include <cmath>

#include "image/PdfJpeg.h"
#include "image/TiffGraphic.h"
#include "image/Transforms.h"

namespace lumi {

const TDibGraphicClass& TPdfGraphic::Class() {
    static const TDibGraphicClass cls{"TPdfGraphic", []() -> std::unique_ptr<TDibGraphic> { return std::make_unique<TPdfGraphic>(); }};
    return cls;
}

// --- TTiffEncoder --------------------------------------------------------------------------------------

namespace {

void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;

}  // namespace

TTiffEncoder::TTiffEncoder(TStream& stream) : stream_(stream), start_(stream.Position()) {
    const std::uint8_t placeholder[8] = {};
    stream_.WriteBuffer(placeholder, sizeof placeholder);
}

void TTiffEncoder::BeginDirectory() { entries_.clear(); }

void TTiffEncoder::AddLong(std::uint16_t tag, std::uint32_t value) { entries_.push_back({tag, kLong, 1, value, {}}); }

void TTiffEncoder::AddShort(std::uint16_t tag, std::uint16_t value) {
    entries_.push_back({tag, kShort, 1, value, {}});
}

void TTiffEncoder::AddShortArray(std::uint16_t tag, std::vector<std::uint16_t> values) {
    const auto count = static_cast<std::uint32_t>(values.size());
    entries_.push_back({tag, kShort, count, 0, std::move(values)});
}

void TTiffEncoder::EndDirectory() {
    const std::uint8_t zero = 0;
    auto padToEven = [&] {
        if ((stream_.Position() - start_) % 2 != 0) stream_.WriteBuffer(&zero, 1);
    };
    padToEven();
    // Arrays longer than the value field go before the directory.
    for (TEntry& e : entries_) {
        if (e.Array.size() <= 2) {
            for (std::size_t i = 0; i < e.Array.size(); ++i) e.Value |= static_cast<std::uint32_t>(e.Array[i]) << (16 * i);
            continue;
        }
        e.Value = static_cast<std::uint32_t>(stream_.Position() - start_);
        std::vector<std::uint8_t> bytes(e.Array.size() * 2);
        for (std::size_t i = 0; i < e.Array.size(); ++i) Put16(&bytes[i * 2], e.Array[i]);
        stream_.WriteBuffer(bytes.data(), bytes.size());
    }
    padToEven();
    std::stable_sort(entries_.begin(), entries_.end(), [](const TEntry& a, const TEntry& b) { return a.Tag < b.Tag; });
    const auto directory = static_cast<std::uint32_t>(stream_.Position() - start_);
    std::vector<std::uint8_t> bytes(2 + entries_.size() * 12 + 4, 0);
    Put16(bytes.data(), static_cast<std::uint16_t>(entries_.size()));
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::uint8_t* p = &bytes[2 + i * 12];
        Put16(p, entries_[i].Tag);
        Put16(p + 2, entries_[i].Type);
        Put32(p + 4, entries_[i].Count);
        if (entries_[i].Type == kShort && entries_[i].Count == 1)
            Put16(p + 8, static_cast<std::uint16_t>(entries_[i].Value));
        else
            Put32(p + 8, entries_[i].Value);
    }
    stream_.WriteBuffer(bytes.data(), bytes.size());
    entries_.clear();
    if (directories_++ == 0) {
        const std::int64_t end = stream_.Position();
        std::uint8_t header[8] = {'I', 'I'};
        Put16(header + 2, 42);
        Put32(header + 4, directory);
        stream_.SetPosition(start_);
        stream_.WriteBuffer(header, sizeof header);
        stream_.SetPosition(end);
    }
}

// --- reading -------------------------------------------------------------------------------------------

int TPdfGraphic::ImageCount(TStream& stream) { return parser_.Parse(stream) ? parser_.PageCount() : 0; }

void TPdfGraphic::WrapTiffStrip(TMemoryStream& target, const std::uint8_t* data, std::size_t length, int compression,
                                const TPdfPageInfo& info) {
    TTiffEncoder encoder(target);
    encoder.BeginDirectory();
    encoder.AddLong(256, static_cast<std::uint32_t>(info.Width));
    encoder.AddLong(257, static_cast<std::uint32_t>(info.Height));
    const std::uint16_t grey = info.MinIsBlack ? 1 : 0;
    const int bpp = info.BitsPerPixel;
    if (!info.Palette.empty()) {
        encoder.AddShort(258, static_cast<std::uint16_t>(bpp));
        encoder.AddShort(262, 3);
        encoder.AddShort(277, 1);
        // The colour map: all reds, then all greens, then all blues, 16 bits each.
        const std::size_t entries = std::size_t{1} << bpp;
        std::vector<std::uint16_t> map(entries * 3, 0);
        for (std::size_t i = 0; i < entries && i * 3 + 2 < info.Palette.size(); ++i)
            for (std::size_t c = 0; c < 3; ++c) map[c * entries + i] = static_cast<std::uint16_t>(info.Palette[i * 3 + c] * 257);
        encoder.AddShortArray(320, std::move(map));
    } else if (bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8 || bpp == 16) {
        encoder.AddShort(258, static_cast<std::uint16_t>(bpp));
        encoder.AddShort(262, grey);
        encoder.AddShort(277, 1);
    } else if (bpp == 24 || bpp == 48) {
        encoder.AddShort(258, static_cast<std::uint16_t>(bpp / 3));
        encoder.AddShort(262, 2);
        encoder.AddShort(277, 3);
    }
    encoder.AddShort(259, static_cast<std::uint16_t>(compression));
    encoder.AddShort(266, 1);
    encoder.AddLong(273, 8);
    target.WriteBuffer(data, length);
    encoder.AddLong(278, static_cast<std::uint32_t>(info.Height));
    encoder.AddLong(279, static_cast<std::uint32_t>(length));
    encoder.AddShort(292, compression == 3 ? 1 : 0);
    encoder.EndDirectory();
}

void TPdfGraphic::RotatePage(TDibGraphic& graphic, int angle) {
    if (angle == 0) return;
    TRotateTransform rotate;
    rotate.Angle = angle;
    rotate.Apply(graphic);
}

namespace {

// Inflates a Flate image and undoes its predictor: the rows of the image, uncompressed.
std::vector<std::uint8_t> InflateImage(const std::uint8_t* data, std::size_t length, const TPdfPageInfo& info,
                                       int index) {
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(info.Width) * info.BitsPerPixel + 7) / 8;
    const std::uint64_t imageBytes = rowBytes * static_cast<std::uint64_t>(info.Height);
    const int predictor = info.Predictor;
    const std::uint64_t predictedRow =
        (static_cast<std::uint64_t>(std::max(1, info.PredictorColumns)) * info.BitsPerPixel + 7) / 8;
    std::uint64_t limit = imageBytes;
    if (predictor >= 10) limit = (predictedRow + 1) * ((imageBytes + predictedRow - 1) / predictedRow);
    if (limit > (std::uint64_t{1} << 32)) throw EPdfError(Format("PDF page %d: image too large", index));
    // A little slack for encoders that pad the stream; the surplus is dropped.
    std::vector<std::uint8_t> rows = TPDFParser::Inflate(data, length, static_cast<std::size_t>(limit) + 65536);
    if (predictor >= 10) {
        rows = TPDFParser::Unpredict(rows, static_cast<int>(predictedRow), std::max(1, info.BitsPerPixel / 8));
    } else if (predictor == 2) {
        if (info.BitsPerPixel % 8 != 0)
            throw EPdfError(Format("PDF page %d: image predictor not supported", index));
        const std::size_t bpp = static_cast<std::size_t>(info.BitsPerPixel / 8);
        for (std::size_t row = 0; row + rowBytes <= rows.size(); row += rowBytes)
            for (std::size_t i = bpp; i < rowBytes; ++i)
                rows[row + i] = static_cast<std::uint8_t>(rows[row + i] + rows[row + i - bpp]);
    } else if (predictor > 1) {
        throw EPdfError(Format("PDF page %d: image predictor not supported", index));
    }
    if (rows.size() < imageBytes) throw EPdfError(Format("PDF page %d: image data ends early", index));
    rows.resize(static_cast<std::size_t>(imageBytes));
    return rows;
}

std::uint16_t ClampDpi(double dpi) {
    const double rounded = std::nearbyint(dpi);
    if (!(rounded >= 1)) return 1;
    if (rounded > 65535) return 65535;
    return static_cast<std::uint16_t>(rounded);
}

}  // namespace

std::unique_ptr<TDibGraphic> TPdfGraphic::DecodePage(const TPdfPageInfo& info, int index) const {
    const std::uint8_t* data = parser_.Buffer().data() + *info.Data;
    const auto length = static_cast<std::size_t>(info.Length);
    if (info.Compression == 7) return ReadPdfJpeg(data, length);
    TMemoryStream m;
    if (info.Compression == 32946) {
        const std::vector<std::uint8_t> rows = InflateImage(data, length, info, index);
        WrapTiffStrip(m, rows.data(), rows.size(), 1, info);
    } else {
        WrapTiffStrip(m, data, length, info.Compression, info);
    }
    m.SetPosition(0);
    auto tiff = std::make_unique<TTiffGraphic>();
    tiff->LoadFromStream(m);
    // Fax code wrapped as black-is-zero (BlackIs1, or a Decode of [1 0]) shows the coded black runs as
    // white: the TIFF reader honours the photometric it is given.
    return tiff;
}

void TPdfGraphic::LoadImage(TStream& stream, int index) {
    // The file's copy is dropped when the page is read, so frames hold no copy of the file.
    struct TRelease {
        TPDFParser& parser;
        ~TRelease() { parser.Clear(); }
    } release{parser_};

    if (!parser_.Parse(stream)) throw EPdfError("The file is not a readable PDF file");
    if (index < 1 || index > parser_.PageCount())
        throw EPdfError(Format("PDF page %d does not exist", index));
    TPdfPageInfo info;
    if (!parser_.ReadPageInfo(index - 1) || !parser_.GetPageInfo(index - 1, info))
        throw EPdfError(Format("PDF page %d holds no image that can be read", index));
    if (info.Compression == 0) {
        const std::string filter = info.Filter.empty() ? "?" : info.Filter;
        throw EPdfError(Format("PDF page %d: ", index) + "image coding " + filter + " is not supported");
    }

    std::unique_ptr<TDibGraphic> page = DecodePage(info, index);
    if (page->IsEmpty()) throw EPdfError(Format("PDF page %d: the image could not be decoded", index));
    RotatePage(*page, info.Rotate);
    const double boxWidth = static_cast<double>(info.X1) - info.X0;
    const double boxHeight = static_cast<double>(info.Y1) - info.Y0;
    Assign(page.get());
    if (boxWidth > 0) SetXDpi(ClampDpi(info.Width / (boxWidth / 72)));
    if (boxHeight > 0) SetYDpi(ClampDpi(info.Height / (boxHeight / 72)));
}

}  // namespace lumi
