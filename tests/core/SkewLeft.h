#pragma once
// The skew an answer of the skew search leaves on a page, judged as the reader of the page sees it.

#include <gtest/gtest.h>

#include <cmath>

namespace lumi::test {

// Success where the Answer leaves a page whose right answer is Right level within Tolerance, or no more
// crooked than it came (beyond a third of the tolerance); a page left as it came keeps its whole skew.
inline ::testing::AssertionResult LeftStraighter(double answer, double right, double tolerance) {
    const double left = std::fabs(answer - right);
    if (left <= tolerance || left <= std::fabs(right) + tolerance / 3) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "answer " << answer << " leaves " << left << " deg where the page came "
                                         << std::fabs(right) << " deg crooked";
}

}  // namespace lumi::test
