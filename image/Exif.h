#pragma once
// TExif: the EXIF block (an APP1 segment holding a small TIFF structure) of a JPEG file, read for its
// resolution: scanners and cameras often state none in the JFIF header but the real one here.
//
// Only Valid, XResolution and YResolution are used by the programs; the descriptive members of the
// first image directory and of the EXIF sub-directory are kept for the curious.

#include <cstdint>
#include <string>

#include "image/Stream.h"

namespace lumi {

class TExif {
public:
    TExif() = default;

    // Reads the file's EXIF block into the members. A missing file changes nothing. A file that ends
    // inside the segment or TIFF header raises EReadError; values outside the block are left out.
    void ReadFromFile(const std::string& fileName);
    // The same on a stream, from its start.
    void ReadFromStream(TStream& stream);
    // Valid False, resolutions 0, descriptive members empty.
    void Clear();

    // An EXIF block was found by the last read.
    bool Valid = false;
    // Tags 282 and 283 of the first image directory, numerator div denominator; 0 when missing,
    // unreadable or not a plausible resolution (0, or beyond 65535).
    int XResolution = 0;
    int YResolution = 0;
    // The block is big-endian ("MM").
    bool Motorola = false;

    // Descriptive members.
    std::string ImageDescription;  // 270
    std::string Make;              // 271
    std::string Model;             // 272
    int Orientation = 0;           // 274
    std::string DateTime;          // 306
    std::string Artist;            // 315
    std::string DateTimeOriginal;  // 36867 (EXIF sub-directory)
    std::string ExposureTime;      // 33434, as "numerator/denominator"
    std::string FNumber;           // 33437, as "numerator/denominator"
    int IsoSpeed = 0;              // 34855
    int LightSource = 0;           // 37384
    int Flash = 0;                 // 37385
};

}  // namespace lumi
