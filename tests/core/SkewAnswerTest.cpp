// Where the answer of a peak may be given without fitting the page's strips: over peaks of every kind on
// each road, the answer is the same whatever the strips say wherever ReadsStrips says they are not read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "correction/skew/SkewAnswer.h"
#include "correction/skew/SkewRoad.h"

using namespace lumi;

namespace {

// What the strips may say of a peak at Angle: nothing, that they pin it closely or loosely, near it or
// far from it.
std::vector<TSkewEstimate> StripsSaying(TSkewEstimate peak) {
    std::vector<TSkewEstimate> said;
    said.push_back(peak);  // too few strips
    for (const double spread : {0.01, 0.2, 0.5, 2.0})
        for (const double off : {0.0, 0.1, -1.5}) {
            TSkewEstimate e = peak;
            e.Strips = 12;
            e.Spread = spread;
            e.Fitted = peak.Angle + off;
            said.push_back(e);
        }
    return said;
}

}  // namespace

TEST(SkewAnswer, AnAnswerThatReadsNoStripsIsTheSameWhateverTheySay) {
    const std::vector<std::pair<std::string, TSkewRoad>> roads{
        {"whole page", kWholePageRoad}, {"sample", kSampleRoad}, {"region", kRegionRoad}};
    int unread = 0;
    for (const auto& [name, road] : roads)
        for (const double contrast : {0.0, 1.2, 1.5, 2.0, 2.5, 3.0, 10.0, HUGE_VAL})
            for (const int bands : {0, 1, 2, 5, 20})
                for (const double rival : {0.0, 0.5, 0.8, 0.9, 0.95, 1.0})
                    for (const double angle : {0.0, 0.05, 0.3, -2.0}) {
                        TSkewEstimate peak;
                        peak.Contrast = contrast, peak.Bands = bands, peak.Rival = rival, peak.Angle = angle;
                        if (ReadsStrips(peak, road)) continue;
                        ++unread;
                        SCOPED_TRACE(name + ": contrast " + std::to_string(contrast) + ", " + std::to_string(bands) +
                                     " bands, rival " + std::to_string(rival) + ", angle " + std::to_string(angle));
                        for (const double disagreement : {0.0, 0.5})
                            for (const TSkewEstimate& said : StripsSaying(peak))
                                EXPECT_EQ(SkewAnswer(said, road, disagreement), SkewAnswer(peak, road, disagreement))
                                    << "strips " << said.Strips << ", spread " << said.Spread << ", fitted " << said.Fitted;
                    }
    // The roads that gate nothing on the strips answer clear peaks without them.
    EXPECT_GT(unread, 0);
    TSkewEstimate clear;
    clear.Contrast = 10.0, clear.Bands = 5, clear.Rival = 0.1, clear.Angle = 1.0;
    EXPECT_FALSE(ReadsStrips(clear, kSampleRoad));
    EXPECT_FALSE(ReadsStrips(clear, kRegionRoad));
    EXPECT_TRUE(ReadsStrips(clear, kWholePageRoad)) << "the whole page's text gate reads the strips";
}

// On the whole page an answer weighs the strips' slope against the peak by their doubts: a clear peak
// stands whatever slope the strips fit (they are biased where a page's lines do not share one phase); a
// faint one of many lines moves toward strips that pin the slope closely; two slopes further apart than
// their doubts together are not weighed. The other roads answer the peak.
TEST(SkewAnswer, TheWholePageWeighsAFaintPeakAgainstTheStripsAndAClearOneStands) {
    struct TCase {
        double contrast, fitted, spread;
        double lo, hi;  // where the whole page's answer lies
    };
    const TCase cases[] = {
        {60.0, 2.5, 0.02, 2.0, 2.04},    // clear: within 0.04 of the peak, strips 0.5 off and pinning
        {10.0, 2.3, 0.05, 2.0, 2.1},     // fairly clear: mostly the peak
        {2.0, 2.2, 0.1, 2.17, 2.2},      // faint (doubt 0.3) against strips of spread 0.1: nine parts strips
        {2.0, 2.2, 0.3, 2.09, 2.11},     // as sure as each other: halfway
        {31.0, 2.5, 0.01, 2.0, 2.0},     // both sure (0.01) but 0.5 apart: not one slope, the peak stands
    };
    for (const TCase& c : cases) {
        TSkewEstimate e;
        e.Contrast = c.contrast, e.Bands = 20, e.Rival = 0.0, e.Angle = 2.0;
        e.Strips = 16, e.Fitted = c.fitted, e.Spread = c.spread;
        SCOPED_TRACE("contrast " + std::to_string(c.contrast) + ", strips " + std::to_string(c.fitted));
        const double answer = SkewAnswer(e, kWholePageRoad);
        EXPECT_GE(answer, c.lo);
        EXPECT_LE(answer, c.hi);
        const double region = SkewAnswer(e, kRegionRoad);
        EXPECT_TRUE(region == 0.0 || region == 2.0) << region;
    }
}
