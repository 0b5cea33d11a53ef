#include "image/Exif.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "image/Errors.h"

namespace lumi {

namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kApp0 = 0xE0;
constexpr std::uint8_t kApp1 = 0xE1;
// Where a standard 16-byte JFIF APP0 segment ends.
constexpr std::int64_t kAfterStandardApp0 = 20;
// The search for the APP1 segment reads at most this many 2-byte pairs.
constexpr int kSearchPairs = 1001;
constexpr int kMaxResolution = 0xFFFF;

enum : std::uint16_t {
    tagImageDescription = 270,
    tagMake = 271,
    tagModel = 272,
    tagOrientation = 274,
    tagXResolution = 282,
    tagYResolution = 283,
    tagDateTime = 306,
    tagArtist = 315,
    tagExposureTime = 33434,
    tagFNumber = 33437,
    tagExifIfd = 34665,
    tagIsoSpeed = 34855,
    tagDateTimeOriginal = 36867,
    tagLightSource = 37384,
    tagFlash = 37385,
};

enum : std::uint16_t { typeAscii = 2, typeShort = 3, typeLong = 4, typeRational = 5 };

// The TIFF structure of the block, from its byte-order field on. Every read is checked against the
// block's end: a value outside it reads as missing.
class TExifBlock {
public:
    TExifBlock(std::vector<std::uint8_t> bytes, bool motorola) : bytes_(std::move(bytes)), motorola_(motorola) {}

    bool Has(std::uint64_t offset, std::uint64_t count) const { return offset + count <= bytes_.size(); }

    std::uint16_t U16(std::uint64_t at) const {
        const std::uint8_t* p = bytes_.data() + at;
        return motorola_ ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
    }
    std::uint32_t U32(std::uint64_t at) const {
        const std::uint32_t a = U16(at), b = U16(at + 2);
        return motorola_ ? a << 16 | b : b << 16 | a;
    }

    // The two numbers of a RATIONAL at Offset; false when they lie outside the block.
    bool Rational(std::uint32_t offset, std::uint32_t& numerator, std::uint32_t& denominator) const {
        if (!Has(offset, 8)) return false;
        numerator = U32(offset);
        denominator = U32(offset + 4);
        return true;
    }

    std::string Text(std::uint64_t at, std::uint32_t count) const {
        if (!Has(at, count)) return {};
        const char* p = reinterpret_cast<const char*>(bytes_.data() + at);
        return std::string(p, strnlen(p, count));
    }

private:
    std::vector<std::uint8_t> bytes_;
    bool motorola_;
};

struct TEntry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::uint64_t at;  // offset of the entry in the block
    std::uint32_t value;
};

// numerator div denominator, or 0 when unreadable, divided by zero or not a plausible resolution.
int ResolutionOf(const TExifBlock& block, const TEntry& e) {
    std::uint32_t numerator = 0, denominator = 0;
    if (!block.Rational(e.value, numerator, denominator) || denominator == 0) return 0;
    const std::uint32_t dpi = numerator / denominator;
    return dpi > kMaxResolution ? 0 : static_cast<int>(dpi);
}

std::string RationalText(const TExifBlock& block, const TEntry& e) {
    std::uint32_t numerator = 0, denominator = 0;
    if (e.type != typeRational || !block.Rational(e.value, numerator, denominator)) return {};
    return std::to_string(numerator) + "/" + std::to_string(denominator);
}

std::string AsciiText(const TExifBlock& block, const TEntry& e) {
    if (e.type != typeAscii) return {};
    return e.count <= 4 ? block.Text(e.at + 8, e.count) : block.Text(e.value, e.count);
}

int Number(const TExifBlock& block, const TEntry& e) {
    if (e.type == typeShort) return block.U16(e.at + 8);
    if (e.type == typeLong) return static_cast<int>(e.value & 0x7FFFFFFF);
    return 0;
}

// Calls Visit for each entry of the directory at Offset until its count, a tag 0 or the block's end.
template <class F>
void WalkDirectory(const TExifBlock& block, std::uint32_t offset, F&& visit) {
    if (!block.Has(offset, 2)) return;
    const int count = block.U16(offset);
    for (int i = 0; i < count; ++i) {
        const std::uint64_t at = std::uint64_t{offset} + 2 + 12 * static_cast<std::uint64_t>(i);
        if (!block.Has(at, 12)) return;
        const TEntry e{block.U16(at), block.U16(at + 2), block.U32(at + 4), at, block.U32(at + 8)};
        if (e.tag == 0) return;
        visit(e);
    }
}

bool IsMarker(const std::uint8_t* p, std::uint8_t code) { return p[0] == kMarker && p[1] == code; }

}  // namespace

void TExif::Clear() { *this = TExif(); }

void TExif::ReadFromFile(const std::string& fileName) {
    if (!FileExists(fileName)) return;
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    ReadFromStream(stream);
}

void TExif::ReadFromStream(TStream& stream) {
    Clear();
    stream.SetPosition(0);
    std::uint8_t soi[2] = {};
    if (stream.Read(soi, 2) != 2 || !IsMarker(soi, 0xD8)) return;

    // Segment code, length, "Exif" and the first zero byte.
    std::uint8_t head[9] = {};
    stream.ReadBuffer(head, sizeof head);
    if (IsMarker(head, kApp0)) {
        stream.SetPosition(kAfterStandardApp0);
        stream.ReadBuffer(head, sizeof head);
    }
    if (!IsMarker(head, kApp1)) {
        bool found = false;
        for (int i = 0; i < kSearchPairs && !found; ++i) {
            std::uint8_t pair[2] = {};
            if (stream.Read(pair, 2) != 2) break;
            found = IsMarker(pair, kApp1);
        }
        if (!found) return;
        stream.Seek(-2, TSeekOrigin::soCurrent);
        stream.ReadBuffer(head, sizeof head);
    }

    // The second zero byte, then the TIFF header: byte order, 42, offset of the first directory.
    std::uint8_t tiff[9] = {};
    stream.ReadBuffer(tiff, sizeof tiff);
    if (std::memcmp(head + 4, "Exif", 5) != 0 || tiff[0] != 0) return;  // another kind of APP1 block
    Valid = true;
    Motorola = tiff[1] == 'M' && tiff[2] == 'M';

    // The block ends where the segment's length says, or at the end of the file.
    const int segmentLength = head[2] << 8 | head[3];
    const std::int64_t declared = std::max(segmentLength - 8, 0);
    const std::int64_t available = stream.Size() - stream.Position() + 8;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(declared, available)));
    const std::size_t headerInBlock = std::min<std::size_t>(bytes.size(), 8);
    if (headerInBlock > 0) std::memcpy(bytes.data(), tiff + 1, headerInBlock);
    if (bytes.size() > 8) stream.ReadBuffer(bytes.data() + 8, bytes.size() - 8);
    const TExifBlock block(std::move(bytes), Motorola);
    if (!block.Has(0, 8)) return;

    std::uint32_t exifIfd = 0;
    WalkDirectory(block, block.U32(4), [&](const TEntry& e) {
        switch (e.tag) {
            case tagXResolution: XResolution = ResolutionOf(block, e); break;
            case tagYResolution: YResolution = ResolutionOf(block, e); break;
            case tagImageDescription: ImageDescription = AsciiText(block, e); break;
            case tagMake: Make = AsciiText(block, e); break;
            case tagModel: Model = AsciiText(block, e); break;
            case tagOrientation: Orientation = Number(block, e); break;
            case tagDateTime: DateTime = AsciiText(block, e); break;
            case tagArtist: Artist = AsciiText(block, e); break;
            case tagExifIfd: exifIfd = e.value; break;
            default: break;
        }
    });
    if (exifIfd == 0) return;
    WalkDirectory(block, exifIfd, [&](const TEntry& e) {
        switch (e.tag) {
            case tagExposureTime: ExposureTime = RationalText(block, e); break;
            case tagFNumber: FNumber = RationalText(block, e); break;
            case tagIsoSpeed: IsoSpeed = Number(block, e); break;
            case tagDateTimeOriginal: DateTimeOriginal = AsciiText(block, e); break;
            case tagLightSource: LightSource = Number(block, e); break;
            case tagFlash: Flash = Number(block, e); break;
            default: break;
        }
    });
}

}  // namespace lumi
