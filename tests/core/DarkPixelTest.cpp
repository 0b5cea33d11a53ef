/*
 * Checks TDarkPixelTest, made from a threshold, against rounded Luminance for all 16,777,216
 * colours: a colour is dark exactly when its luminance is below the threshold, including
 * thresholds below 0 and above 255.
 */
#include <gtest/gtest.h>

#include "correction/DarkPixel.h"
#include "image/Colors.h"

using namespace lumi;

TEST(DarkPixel, AgreesWithRoundedLuminanceForEveryColour) {
    const int thresholds[] = {-1, 0, 1, 2, 127, 128, 215, 216, 217, 255, 256};
    std::vector<TDarkPixelTest> tests;
    for (int t : thresholds) tests.emplace_back(t);
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                // The bytes stand blue, green, red, and Luminance gets them back as red, green,
                // blue.
                const std::uint8_t bgr[3] = {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                                             static_cast<std::uint8_t>(r)};
                const int lum = Luminance(bgr[2], bgr[1], bgr[0]);
                for (size_t i = 0; i < tests.size(); ++i)
                    if (tests[i](bgr) != (lum < thresholds[i]))
                        FAIL() << "colour " << r << "," << g << "," << b << " threshold " << thresholds[i];
            }
}
