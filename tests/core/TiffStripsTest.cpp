// Pages stored as one large strip whose rows need converting are decoded a row at a time; the pixels
// are the same as through a strip buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "RandomPage.h"
#include "image/TiffGraphic.h"

using namespace lumi;

TEST(TiffStrips, LargeSingleStripPagesReadBackWhole) {
    struct Case {
        const char* name;
        TImageFormat format;
        int width, height;
        TTiffCompression compression;
    };
    // Colour rows are reordered and the odd grey width is padded in the image, so neither is decoded
    // straight into the image; each strip is over a megabyte.
    const Case cases[] = {
        {"colour LZW", pxRgb24, 700, 600, tcLzw},
        {"colour Deflate", pxRgb24, 700, 600, tcZLib},
        {"grey PackBits, odd width", pxGray256, 1101, 1000, tcPackbits},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTiffGraphic page;
        test::MakeRandomPage(page, c.format, c.width, c.height, 7);
        page.SetCompression(c.compression);
        page.SetRowsPerStrip(c.height);
        TMemoryStream file;
        page.SaveToStream(file);
        file.SetPosition(0);
        TTiffGraphic back;
        EXPECT_EQ(back.PagesBytes(file, 1), page.ImageSize());
        back.LoadFromStream(file);
        ASSERT_EQ(back.Width(), c.width);
        ASSERT_EQ(back.ImageFormat(), c.format);
        EXPECT_EQ(std::memcmp(back.Bits(), page.Bits(), page.ImageSize()), 0);
    }
}
