#pragma once
// The compressions of a TIFF saved again under the compression setting F: one-page files and files
// whose pages differ in format and compression, and what tiffinfo must show for each page after a save
// (the pages turned by 180 degrees first, which gives each a new image's default compression) under
// every setting: F = 10 each page as the source has it; a chosen compression on each page whose format
// takes it (Group 3 and 4 black and white only, JPEG grey and colour only), the others as the source
// has them. Lumidoc's and Lumirun's saves are both checked with it.

#include <map>
#include <string>
#include <vector>

#include "image/Colors.h"
#include "image/TiffGraphic.h"
#include "tests/TiffPages.h"

namespace lumi::test {

struct TPageKind {
    TImageFormat Format;
    TTiffCompression Compression;
};

struct TTiffCase {
    const char* What;
    std::vector<TPageKind> Pages;
    std::map<int, std::vector<std::string>> Shown;  // by setting F, tiffinfo's scheme of each page
};

inline const std::vector<int>& CompressionSettings() {
    static const std::vector<int> settings = {10, 20, 30, 40, 50, 60, 70};
    return settings;
}

inline const std::vector<TTiffCase>& TiffCases() {
    static const std::vector<TTiffCase> cases = {
        {"a grey LZW page",
         {{pxGray256, tcLzw}},
         {{10, {"LZW"}}, {20, {"LZW"}}, {30, {"LZW"}}, {40, {"Deflate"}},
          {50, {"JPEG"}}, {60, {"PackBits"}}, {70, {"LZW"}}}},
        {"a colour JPEG page",
         {{pxRgb24, tcJpeg}},
         {{10, {"JPEG"}}, {20, {"JPEG"}}, {30, {"JPEG"}}, {40, {"Deflate"}},
          {50, {"JPEG"}}, {60, {"PackBits"}}, {70, {"LZW"}}}},
        {"a black-and-white Group 4 page",
         {{pxBilevel, tcGroup4}},
         {{10, {"CCITT Group 4"}}, {20, {"CCITT Group 3"}}, {30, {"CCITT Group 4"}}, {40, {"Deflate"}},
          {50, {"CCITT Group 4"}}, {60, {"PackBits"}}, {70, {"LZW"}}}},
        {"a black-and-white LZW page",
         {{pxBilevel, tcLzw}},
         {{10, {"LZW"}}, {20, {"CCITT Group 3"}}, {30, {"CCITT Group 4"}}, {40, {"Deflate"}},
          {50, {"LZW"}}, {60, {"PackBits"}}, {70, {"LZW"}}}},
        {"two black-and-white LZW pages",
         {{pxBilevel, tcLzw}, {pxBilevel, tcLzw}},
         {{10, {"LZW", "LZW"}},
          {20, {"CCITT Group 3", "CCITT Group 3"}},
          {30, {"CCITT Group 4", "CCITT Group 4"}},
          {40, {"Deflate", "Deflate"}},
          {50, {"LZW", "LZW"}},
          {60, {"PackBits", "PackBits"}},
          {70, {"LZW", "LZW"}}}},
        {"a Group 4 page and a grey LZW page",
         {{pxBilevel, tcGroup4}, {pxGray256, tcLzw}},
         {{10, {"CCITT Group 4", "LZW"}},
          {20, {"CCITT Group 3", "LZW"}},
          {30, {"CCITT Group 4", "LZW"}},
          {40, {"Deflate", "Deflate"}},
          {50, {"CCITT Group 4", "JPEG"}},
          {60, {"PackBits", "PackBits"}},
          {70, {"LZW", "LZW"}}}},
        {"colour Deflate, palette PackBits, black-and-white uncompressed, grey JPEG",
         {{pxRgb24, tcZLib}, {pxColor256, tcPackbits}, {pxBilevel, tcNone}, {pxGray256, tcJpeg}},
         {{10, {"Deflate", "PackBits", "None", "JPEG"}},
          {20, {"Deflate", "PackBits", "CCITT Group 3", "JPEG"}},
          {30, {"Deflate", "PackBits", "CCITT Group 4", "JPEG"}},
          {40, {"Deflate", "Deflate", "Deflate", "Deflate"}},
          {50, {"JPEG", "PackBits", "None", "JPEG"}},
          {60, {"PackBits", "PackBits", "PackBits", "PackBits"}},
          {70, {"LZW", "LZW", "LZW", "LZW"}}}},
    };
    return cases;
}

// Writes the pages of Case to Path, each a white page with a black bar and its own compression.
inline void WriteTiffCase(const std::string& path, const TTiffCase& c) {
    WriteTiffPages(path, static_cast<int>(c.Pages.size()), [&c](int i, TTiffGraphic& page) {
        const TPageKind& kind = c.Pages[static_cast<std::size_t>(i)];
        page.NewImage(64, 48, kind.Format, nullptr, 200, 200);
        page.Fill(kWhite);
        for (int y = 4; y < 12; ++y)
            for (int x = 0; x < 8 * (i + 1); ++x) page.SetPixel(x, y, kBlack);
        page.SetCompression(kind.Compression);
    });
}

}  // namespace lumi::test
