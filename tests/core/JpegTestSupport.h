#pragma once
// Helpers of the JPEG and EXIF tests: the reference tools (ImageMagick, exiftool), comparing pixels,
// and writing JPEG files in colour spaces that our own writer never produces.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "image/DibGraphic.h"
#include "image/PnmGraphic.h"

namespace lumi::test {

inline bool ToolAvailable(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

#define LUMI_REQUIRE_TOOL(tool)                                                      \
    do {                                                                             \
        if (!::lumi::test::ToolAvailable(tool)) GTEST_SKIP() << tool << " not installed"; \
    } while (0)

inline std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Runs a command and gives its standard output; fails the test when the command fails.
inline std::vector<std::uint8_t> RunTool(const std::string& command) {
    std::vector<std::uint8_t> out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    std::uint8_t buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.insert(out.end(), buffer, buffer + n);
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << command;
    return out;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& fileName, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(fileName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ImageMagick's decode of a file: "pgm" gives grey, "ppm" colour. The integer DCT is asked for, the
// one our reader uses.
inline void DecodeWithImageMagick(const std::string& fileName, const std::string& kind, TDibGraphic& into) {
    TMemoryStream pnm(
        RunTool("convert -define jpeg:dct-method=islow " + Quoted(fileName) + " -depth 8 " + kind + ":-"));
    TPnmGraphic reader;
    reader.LoadImage(pnm, 1);
    into.Assign(&reader);
}

// The largest difference of one sample between two images of the same shape (256 on a shape mismatch).
inline int MaxSampleDifference(const TDibGraphic& a, const TDibGraphic& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.ImageFormat() != b.ImageFormat()) return 256;
    const int bytes = a.Width() * a.BitCount() / 8;
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int i = 0; i < bytes; ++i) worst = std::max(worst, std::abs(a.ScanLine(y)[i] - b.ScanLine(y)[i]));
    return worst;
}

// Writes Samples (Components bytes a pixel, rows in order) as a JPEG coded in the colour space
// Coding: RGB without a colour transform, CMYK, YCCK, or an unknown space of any component count.
inline void WriteJpegCodedAs(const std::string& fileName, int width, int height, int components,
                             J_COLOR_SPACE input, J_COLOR_SPACE coding, const std::vector<std::uint8_t>& samples) {
    FILE* file = std::fopen(fileName.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = input;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, coding);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < height; ++y) {
        auto* row = const_cast<JSAMPROW>(samples.data() + static_cast<std::size_t>(y) * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// A colourful test picture: gradients with sharp-edged blocks, Components bytes a pixel.
inline std::vector<std::uint8_t> TestSamples(int width, int height, int components) {
    std::vector<std::uint8_t> s(static_cast<std::size_t>(width) * height * components);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c) {
                const bool block = ((x / 8 + y / 8 + c) % 3) == 0;
                s[(static_cast<std::size_t>(y) * width + x) * components + c] =
                    static_cast<std::uint8_t>(block ? 255 - (x * 255 / width) : (y * 255 / height + 40 * c) % 256);
            }
    return s;
}

}  // namespace lumi::test
