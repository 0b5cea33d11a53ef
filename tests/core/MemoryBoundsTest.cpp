// Hostile sizes: files of a few hundred bytes that declare pages or page sets far beyond what the readers
// accept. Each must raise EOutOfResources before the memory is asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JpegTestSupport.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"
#include "image/JpegGraphic.h"
#include "image/PdfGraphic.h"
#include "image/PnmGraphic.h"
#include "image/TiffGraphic.h"

using namespace lumi;

namespace {

std::vector<std::uint8_t> SmallJpeg(TImageFormat format, bool progressive) {
    TJpegGraphic g;
    g.NewImage(16, 16, format, nullptr, 300, 300);
    g.Progressive = progressive;
    TMemoryStream out;
    g.SaveToStream(out);
    return out.Data();
}

// The JPEG with the size in its frame header replaced.
std::vector<std::uint8_t> Claiming(std::vector<std::uint8_t> jpeg, int width, int height) {
    for (std::size_t i = 0; i + 9 <= jpeg.size(); ++i) {
        if (jpeg[i] != 0xFF || (jpeg[i + 1] != 0xC0 && jpeg[i + 1] != 0xC2)) continue;
        jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
        jpeg[i + 6] = static_cast<std::uint8_t>(height);
        jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
        jpeg[i + 8] = static_cast<std::uint8_t>(width);
        break;
    }
    return jpeg;
}

// The message of the EOutOfResources a call raises; "(none)" or "(other) ..." otherwise.
std::string OutOfResourcesOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EOutOfResources& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("(other) ") + e.what();
    }
    return "(none)";
}

}  // namespace

TEST(MemoryBounds, JpegFilesClaimingHugePicturesAreRefusedNamingTheFile) {
    test::TTempDir dir;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"baseline 36000 x 36000", Claiming(SmallJpeg(pxGray256, false), 36000, 36000), "36000 x 36000 pixels"},
        // 256 Mpx passes the page bound; its coefficients (768 MB) pass the library's memory limit.
        {"progressive 16000 x 16000", Claiming(SmallJpeg(pxRgb24, true), 16000, 16000), "JPEG decoder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.File("hostile.jpg");
        test::WriteBytes(file, c.bytes);
        TJpegGraphic g;
        const std::string message = OutOfResourcesOf([&] { g.LoadFromFile(file); });
        EXPECT_NE(message.find("\"" + file + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
}

TEST(MemoryBounds, PdfPagesAndPageSetsBeyondTheBoundsAreRefusedBeforeDecoding) {
    test::TTempDir dir;
    const std::vector<std::uint8_t> jpeg = SmallJpeg(pxRgb24, false);
    const std::string data(jpeg.begin(), jpeg.end());

    // One page declaring 40000 x 40000 pixels.
    const std::string huge =
        pdftest::OnePage("/Width 40000 /Height 40000 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode",
                         data)
            .Classic();
    test::WriteBytes(dir.File("huge.pdf"), std::vector<std::uint8_t>(huge.begin(), huge.end()));
    TPdfGraphic page;
    EXPECT_EQ(OutOfResourcesOf([&] { page.LoadFromFile(dir.File("huge.pdf")); }),
              "Cannot load \"" + dir.File("huge.pdf") + "\": PDF page 1: image too large, 40000 x 40000 pixels");

    // Twenty pages drawing one image of 15000 x 15000 (675 MB each, 13.5 GB together), loaded at once.
    pdftest::TPdfBuilder b;
    std::string kids;
    for (int i = 0; i < 20; ++i) {
        kids += std::to_string(10 + i) + " 0 R ";
        b.Objects[10 + i] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im0 5 0 R >> >> >>";
    }
    b.Objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    b.Objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count 20 >>";
    b.Objects[5] = "<< /Type /XObject /Subtype /Image /Width 15000 /Height 15000 /BitsPerComponent 8 /ColorSpace "
                   "/DeviceRGB /Filter /DCTDecode /Length " +
                   std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    const std::string shared = b.Classic();
    TPdfGraphic all;
    all.SetLoadAllFrames(true);
    TMemoryStream stream(shared.data(), shared.size());
    EXPECT_EQ(OutOfResourcesOf([&] { all.LoadFromStream(stream); }),
              "The pages of the file take more than 8192 MB together");
    EXPECT_EQ(all.GetFrameCount(), 0);
}

TEST(MemoryBounds, PnmHeaderClaimingAHugePictureIsRefused) {
    const std::string header = "P5\n60000 60000\n255\n";
    TMemoryStream stream(header.data(), header.size());
    TPnmGraphic g;
    EXPECT_EQ(OutOfResourcesOf([&] { g.LoadFromStream(stream); }), "PNM image too large, 60000 x 60000 pixels");
}

TEST(MemoryBounds, TiffPagesLoadedAtOnceCountEveryPage) {
    TMemoryStream file;
    std::uint64_t total = 0;
    for (const TImageFormat format : {pxBilevel, pxGray256, pxRgb24}) {
        TTiffGraphic page;
        page.NewImage(33, 10, format, nullptr, 300, 300);
        page.AppendToStream(file);
        total += page.ImageSize();
    }
    for (const std::uint64_t bound : {total, total - 1}) {
        SCOPED_TRACE(bound);
        TTiffGraphic g;
        g.SetLoadAllFrames(true);
        g.MaxLoadedPagesBytes = bound;
        file.SetPosition(0);
        const std::string message = OutOfResourcesOf([&] { g.LoadFromStream(file); });
        EXPECT_EQ(message, bound == total ? "(none)" : "The pages of the file take more than 0 MB together");
        EXPECT_EQ(g.GetFrameCount(), bound == total ? 3 : 0);
    }
}
