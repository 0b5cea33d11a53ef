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
