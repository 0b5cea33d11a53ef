// Pictures between the image model and Qt: which picture becomes which pixel format, palettes,
// resolutions, the clipboard round trip and the error texts.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "TestSupport.h"
#include "platform/Platform.h"
#include "shared/DibClipboard.h"

namespace lumi {
namespace {

using test::MessageOf;

TEST(DibClipboardTest, BitCountsAndResolutions) {
    EXPECT_EQ(BitCountToImageFormat(1), pxBilevel);
    EXPECT_EQ(BitCountToImageFormat(4), pxColor16);
    EXPECT_EQ(BitCountToImageFormat(8), pxColor256);
    EXPECT_EQ(BitCountToImageFormat(24), pxRgb24);
    // Any bit count outside 1, 4, 8 and 24 throws, and MessageOf returns the message text for the
    // comparison.
    for (int bits : {0, 2, 16, 32}) EXPECT_EQ(MessageOf([&] { BitCountToImageFormat(bits); }), "Unsupported bit count");

    const struct {
        long long ppm;
        int dpi;
    } cases[] = {{11811, 300}, {3780, 96}, {0, 0}, {-40, 0}, {2580137, 65535}, {2580139, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ppm);
        EXPECT_EQ(DpiOfPelsPerMeter(c.ppm), c.dpi);
    }
}

TEST(DibClipboardTest, PicturesBecomeTheMatchingPixelFormat) {
    // 1 bit: the picture's two colours, the bits as they are.
    QImage mono(10, 2, QImage::Format_MonoLSB);
    // Index 0 is black and index 1 white; fill(1) makes every pixel white before one is set black.
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(1);
    mono.setPixel(3, 1, 0);
    mono.setDotsPerMeterX(11811);
    mono.setDotsPerMeterY(7874);
    TDibGraphic page;
    LoadFromQImage(page, mono);
    EXPECT_EQ(page.ImageFormat(), pxBilevel);
    EXPECT_EQ(page.LogPalette().palNumEntries, 2);
    EXPECT_EQ(page.GetPixel(3, 1), kBlack);
    EXPECT_EQ(page.GetPixel(9, 1), kWhite);
    // Pixels 8 and 9 fill the top two bits of the second byte, so 0xC0 means both are white (index
    // 1) and the six padding bits are zero, even though the source picture stores its bits
    // least-significant first.
    EXPECT_EQ(page.ScanLine(0)[1], 0xC0);  // the unused bits of the last byte stay clear
    EXPECT_EQ(page.XDpi(), 300);
    // 7874 dots per metre round to 200 dpi, so each axis keeps its own resolution.
    EXPECT_EQ(page.YDpi(), 200);

    // 8 bit indexed: its own table, entry count included.
    QImage indexed(4, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 0, 255)});
    indexed.fill(0);
    indexed.setPixel(2, 0, 1);
    LoadFromQImage(page, indexed);
    EXPECT_EQ(page.ImageFormat(), pxColor256);
    EXPECT_EQ(page.LogPalette().palNumEntries, 3);
    // The palette is the picture's own table, so entry 1 carries its red.
    EXPECT_EQ(page.LogPalette().palPalEntry[1], (TPaletteEntry{255, 0, 0, 0}));
    EXPECT_EQ(page.GetPixel(2, 0), MakeRgbQuad(255, 0, 0));

    // 8 bit grey: a 256-colour page with the grey ramp, never a grey format.
    QImage grey(3, 1, QImage::Format_Grayscale8);
    grey.fill(0);
    grey.scanLine(0)[1] = 77;
    LoadFromQImage(page, grey);
    EXPECT_EQ(page.ImageFormat(), pxColor256);
    EXPECT_EQ(page.LogPalette().palNumEntries, 256);
    // The grey value becomes the palette index unchanged (77), and the ramp maps that index back
    // to an equal grey.
    EXPECT_EQ(page.GetPixelIndex(1, 0), 77);
    EXPECT_EQ(page.GetPixel(1, 0), MakeRgbQuad(77, 77, 77));

    // 16 and 32 bits become true colour; a see-through pixel shows white.
    const struct {
        QImage::Format format;
        QRgb color;
        TRgbQuadColor expected;
    } colour[] = {
        {QImage::Format_RGB32, qRgb(10, 200, 30), MakeRgbQuad(10, 200, 30)},
        {QImage::Format_RGB16, qRgb(255, 0, 0), MakeRgbQuad(255, 0, 0)},
        {QImage::Format_RGB888, qRgb(1, 2, 3), MakeRgbQuad(1, 2, 3)},
        {QImage::Format_ARGB32, qRgba(0, 0, 0, 0), kWhite},
        {QImage::Format_ARGB32, qRgba(0, 0, 255, 255), MakeRgbQuad(0, 0, 255)},
    };
    for (const auto& c : colour) {
        SCOPED_TRACE(c.format);
        QImage picture(2, 2, c.format);
        // fromRgba keeps the alpha, so the ARGB32 cases test transparency; the full red in RGB16
        // survives because a saturated channel is exact in 5 bits.
        picture.fill(QColor::fromRgba(c.color));
        LoadFromQImage(page, picture);
        EXPECT_EQ(page.ImageFormat(), pxRgb24);
        EXPECT_EQ(page.GetPixel(1, 1), c.expected);
    }

    // No resolution: the screen's.
    QImage noDpi(1, 1, QImage::Format_RGB32);
    noDpi.setDotsPerMeterX(0);
    noDpi.setDotsPerMeterY(0);
    LoadFromQImage(page, noDpi);
    EXPECT_EQ(page.XDpi(), Platform().ScreenLogicalDpiX());

    EXPECT_EQ(MessageOf([&] { LoadFromQImage(page, QImage()); }), "Invalid bitmap");
    // The failed load throws before the page is touched, so it keeps the 1 × 1 size of the picture
    // loaded just before.
    EXPECT_EQ(page.Width(), 1);  // left as it was
}

TEST(DibClipboardTest, ImagesBecomeOneBitOrTrueColourPictures) {
    TDibGraphic page;
    page.NewImage(9, 2, pxBilevel, nullptr, 300, 300);
    page.Fill(kWhite);
    page.SetPixel(8, 0, kBlack);
    QImage picture = DibToQImage(page);
    EXPECT_EQ(picture.format(), QImage::Format_Mono);
    // A 1-bit page goes out as Format_Mono; pixel 8 lies in the second byte, past the first eight.
    EXPECT_EQ(picture.pixel(8, 0), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 255, 255));
    // Resolution is copied as dots per metre, so no rounding through dpi takes place.
    EXPECT_EQ(picture.dotsPerMeterX(), page.XPelsPerMeter());

    // A 1-bit page whose palette is turned round shows the same picture.
    TMaxLogPalette inverted = page.LogPalette();
    // Swapping the two entries makes index 0 white and index 1 black, so the output must follow
    // the palette and not the raw bits.
    std::swap(inverted.palPalEntry[0], inverted.palPalEntry[1]);
    TDibGraphic turned;
    turned.NewImage(9, 2, pxBilevel, &inverted, 300, 300);
    turned.Fill(kWhite);
    turned.SetPixel(8, 0, kBlack);
    EXPECT_EQ(DibToQImage(turned).pixel(8, 0), qRgb(0, 0, 0));
    EXPECT_EQ(DibToQImage(turned).pixel(0, 1), qRgb(255, 255, 255));

    const TRgbQuadColor colour = MakeRgbQuad(200, 40, 90);
    for (TImageFormat format : {pxGray16, pxGray256, pxColor16, pxColor256, pxRgb24}) {
        SCOPED_TRACE(format);
        TDibGraphic image;
        image.NewImage(5, 3, format, nullptr, 300, 300);
        image.Fill(kWhite);
        image.SetPixel(3, 2, colour);
        // Grey and indexed formats may store a nearer colour than the one asked for, so the
        // expected output is read back from the page.
        const TRgbQuadColor stored = image.GetPixel(3, 2);  // the nearest colour the format holds
        const QImage out = DibToQImage(image);
        EXPECT_EQ(out.format(), QImage::Format_RGB32);
        EXPECT_EQ(out.pixel(3, 2), qRgb(RedOf(stored), GreenOf(stored), BlueOf(stored)));
        EXPECT_EQ(out.pixel(4, 2), qRgb(255, 255, 255));
    }

    // An empty graphic throws instead of yielding an empty picture.
    EXPECT_EQ(MessageOf([] { DibToQImage(TDibGraphic()); }), "Graphic is empty");
}

TEST(DibClipboardTest, ClipboardRoundTripAndEmptyClipboard) {
    // Clearing first keeps a picture left by an earlier test from reaching this one.
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(ClipboardHasBitmap());
    TDibGraphic page;
    // Reading from the empty clipboard throws, and the message names the format it found.
    EXPECT_EQ(MessageOf([&] { AssignFromClipboard(page); }), "Unknown clipboard format, 2");

    TDibGraphic bilevel;
    bilevel.NewImage(33, 7, pxBilevel, nullptr, 300, 300);
    bilevel.Fill(kWhite);
    bilevel.SetPixel(32, 6, kBlack);
    // The width of 33 makes the last pixel of each row land in a partly used fifth byte.
    AssignToClipboard(bilevel);
    ASSERT_TRUE(ClipboardHasBitmap());
    AssignFromClipboard(page);
    EXPECT_EQ(page.ImageFormat(), pxBilevel);
    EXPECT_EQ(page.Width(), 33);
    EXPECT_EQ(page.XDpi(), 300);
    EXPECT_EQ(page.GetPixel(32, 6), kBlack);
    EXPECT_EQ(page.GetPixel(31, 6), kWhite);

    TDibGraphic grey;
    grey.NewImage(4, 4, pxGray256, nullptr, 200, 200);
    grey.Fill(MakeRgbQuad(100, 100, 100));
    AssignToClipboard(grey);
    AssignFromClipboard(page);
    // The grey page reaches the clipboard as a 32-bit picture, so it comes back as true colour
    // with the same grey.
    EXPECT_EQ(page.ImageFormat(), pxRgb24);  // a true-colour picture on the clipboard
    EXPECT_EQ(page.GetPixel(2, 2), MakeRgbQuad(100, 100, 100));
    QGuiApplication::clipboard()->clear();
}

}  // namespace
}  // namespace lumi
