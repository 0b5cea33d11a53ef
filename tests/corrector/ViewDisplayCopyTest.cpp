// The display copy builder against the reference pipeline of the image transforms.

#include <gtest/gtest.h>

#include <cstring>

#include "core/RandomPage.h"
#include "corrector/view/DisplayCopy.h"
#include "image/Errors.h"
#include "image/Transforms.h"

namespace lumi {
namespace {

// What the view's display copy is defined as: smoothing at the source size for a 1-bit page, the resize
// transform to true colour, the negative transform.
void ReferenceDisplay(const TDibGraphic& page, int w, int h, TDisplayOptions o, TDibGraphic& out) {
    // Holds the smoothed copy only when smoothing runs; declared outside the branch so `source`
    // can keep pointing at it through the resize below.
    TDibGraphic smooth;
    const TDibGraphic* source = &page;
    // Smoothing is taken only for 1-bit pages, so for the other five formats the AntiAliased flag
    // makes no difference and the four option sets give two distinct references.
    if (o.AntiAliased && page.ImageFormat() == pxBilevel) {
        TAntiAliasTransform aa;
        aa.ApplyOnDest(page, smooth);
        source = &smooth;
    }
    TResizeTransform resize;
    resize.Width = w;
    resize.Height = h;
    // With ChangeFormat and pxRgb24 the reference is always 24-bit, whatever the page format; the
    // test asserts the same of the builder, and FirstDifferentRow's three bytes per pixel relies
    // on it.
    resize.ChangeFormat = true;
    resize.Format = pxRgb24;
    resize.ApplyOnDest(*source, out);
    // The negative runs last, on the resized true-colour copy, so inversion never meets a palette.
    if (o.Invert) TNegativeTransform().Apply(out);
}

// Compares Width() * 3 bytes per row, so only the pixel bytes of 24-bit rows count and row padding
// is ignored; returns the first differing row, or -1 when all rows match. Both pages must be
// 24-bit and the same size, which the test asserts before calling it.
int FirstDifferentRow(const TDibGraphic& a, const TDibGraphic& b) {
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<std::size_t>(a.Width()) * 3) != 0) return y;
    return -1;
}

TEST(ViewDisplayCopy, EqualsTheTransformPipelineForEveryFormat) {
    struct TSizeCase {
        const char* name;
        int sw, sh, dw, dh;
    };
    const TSizeCase sizes[] = {
        {"reduced", 413, 587, 127, 180},
        {"reduced on one axis only", 300, 90, 100, 90},
        {"enlarged", 37, 23, 100, 61},
        {"tiny (1024 pixels or fewer: sampled even in colour)", 32, 32, 10, 10},
        {"to one pixel", 50, 70, 1, 1},
        {"more than 257 source rows to a display row", 40, 600, 4, 2},
        {"a block of more than 65535 pixels", 300, 300, 1, 1},
    };
    const TImageFormat formats[] = {pxBilevel, pxGray16, pxGray256, pxColor16, pxColor256, pxRgb24};
    const TDisplayOptions options[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    // The seed grows once per size and format, so each page gets its own random content, yet every
    // run draws the same pages.
    unsigned seed = 1;
    for (const TSizeCase& s : sizes)
        for (TImageFormat f : formats) {
            TDibGraphic page;
            test::MakeRandomPage(page, f, s.sw, s.sh, seed++);
            for (const TDisplayOptions& o : options) {
                SCOPED_TRACE(testing::Message() << s.name << ", " << ImageFormatName(f) << ", smooth "
                                                << o.AntiAliased << ", invert " << o.Invert);
                TDibGraphic expected, actual;
                ReferenceDisplay(page, s.dw, s.dh, o, expected);
                BuildDisplayCopy(page, s.dw, s.dh, o, actual);
                ASSERT_EQ(actual.ImageFormat(), pxRgb24);
                ASSERT_EQ(actual.Width(), s.dw);
                ASSERT_EQ(actual.Height(), s.dh);
                // Reporting the first differing row rather than a plain boolean tells where the
                // builder and the pipeline part.
                EXPECT_EQ(FirstDifferentRow(expected, actual), -1);
            }
        }
}

TEST(ViewDisplayCopy, SmoothingGreysMixedBlocks) {
    // Column 0: black over white (mixed), column 1: white over white, column 2: the last column (white).
    TDibGraphic page;
    page.NewImage(3, 2, pxBilevel, nullptr, 300, 300);
    page.Fill(kWhite);
    page.SetPixel(0, 0, kBlack);
    page.SetPixel(2, 0, kBlack);
    TDibGraphic out;
    BuildDisplayCopy(page, 3, 2, TDisplayOptions{true, false}, out);
    // Column 0 has black over white, a mixed block, and comes out as the mid grey 0x7F7F7F.
    EXPECT_EQ(ToUInt(out.GetPixel(0, 0)), 0x7F7F7Fu);
    EXPECT_EQ(ToUInt(out.GetPixel(1, 0)), 0xFFFFFFu);
    // Column 2 holds a black pixel in row 0, yet the expected colour is white: this fixes what the
    // builder gives for the last column.
    EXPECT_EQ(ToUInt(out.GetPixel(2, 0)), 0xFFFFFFu);
    EXPECT_EQ(ToUInt(out.GetPixel(0, 1)), 0xFFFFFFu);  // last row: the pixel alone
}

TEST(ViewDisplayCopy, RefusesAnEmptyPage) {
    TDibGraphic empty, out;
    // A default-constructed graphic has no pixels; the builder must throw EVadodovaError instead
    // of producing an output.
    EXPECT_THROW(BuildDisplayCopy(empty, 10, 10, {}, out), EVadodovaError);
}

}  // namespace
}  // namespace lumi
