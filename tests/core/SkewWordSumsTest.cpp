// Sums of products of 16-bit numbers, eight or sixteen at a time with their 32-bit sums widened every so
// many steps, equal the sums taken one product at a time: at every length about a step's end, with numbers
// of any size up to 32767 (those past the end, read too, counting for nothing), at the steps their sizes
// allow and at fewer. So do the sums of 32-bit products at sixteen shifts at once, in one run of 32-bit sums
// or in several.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "correction/skew/WordSums.h"

using lumi::skew::WordSteps;

using TWordProducts = std::int64_t (*)(const std::int16_t*, const std::int16_t*, int, int);

namespace {

struct TWordCase {
    int MostA, MostB;  // the largest sizes of the numbers
    bool Extreme;      // every number at its largest size, the products all of one sign
};

TEST(SkewWordSums, ProductsEqualThoseSummedOneAtATime) {
    const TWordCase cases[] = {{1, 1, false}, {160, 2400, false}, {32767, 32767, false}, {32767, 32767, true}, {300, 32767, true}};
    const int lengths[] = {0, 1, 7, 8, 9, 15, 16, 17, 31, 33, 63, 1000, 4099};
    std::vector<std::pair<const char*, TWordProducts>> forms = {{"by 8", lumi::skew::WordProductsBy8}};
#if defined(LUMI_SKEW_AVX2)
    if (lumi::skew::HasAvx2()) forms.emplace_back("by 16", lumi::skew::WordProductsBy16);
#endif
    std::mt19937 rng(7);
    for (const TWordCase& c : cases) {
        for (const int n : lengths) {
            // Past the end, numbers of the largest size, which must count for nothing.
            std::vector<std::int16_t> a(static_cast<std::size_t>(n) + 16, 32767), b(a.size(), -32767);
            std::int64_t plain = 0;
            for (int k = 0; k < n; ++k) {
                const auto i = static_cast<std::size_t>(k);
                const auto draw = [&](int most) { return static_cast<int>(rng() % (2 * most + 1)) - most; };
                a[i] = static_cast<std::int16_t>(c.Extreme ? c.MostA : draw(c.MostA));
                b[i] = static_cast<std::int16_t>(c.Extreme ? -c.MostB : draw(c.MostB));
                plain += std::int64_t{a[i]} * b[i];
            }
            const int allowed = WordSteps(c.MostA, c.MostB);
            for (const int steps : {allowed, 1, 3}) {
                if (steps > allowed) continue;
                for (const auto& [name, products] : forms)
                    EXPECT_EQ(products(a.data(), b.data(), n, steps), plain)
                        << name << ": sizes " << c.MostA << " x " << c.MostB << ", " << n << " numbers, " << steps << " steps";
            }
        }
    }
}

#if defined(LUMI_SKEW_AVX2)
TEST(SkewWordSums, ShiftedProductsEqualThoseSummedOneAtATime) {
    if (!lumi::skew::HasAvx2()) GTEST_SKIP() << "no AVX2";
    constexpr int kFirst = -6, kPad = 16;
    std::mt19937 rng(11);
    for (const int most : {1, 640, 46340}) {
        for (const int n : {0, 1, 7, 18, 300, 889}) {
            // Own between zeros, as the shifts read them.
            std::vector<std::int32_t> own(static_cast<std::size_t>(n + 2 * kPad)), rest(static_cast<std::size_t>(n));
            for (int k = 0; k < n; ++k) {
                own[static_cast<std::size_t>(kPad + k)] = static_cast<std::int32_t>(rng() % (most + 1));
                rest[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(rng() % (most + 1));
            }
            const int allowed = lumi::skew::ProductSteps(most, most);
            for (const int steps : {allowed, 1, 5}) {
                if (steps > allowed) continue;
                double sums[16];
                lumi::skew::ShiftedProducts(own.data() + kPad, rest.data(), n, kFirst, steps, sums);
                for (int e = 0; e < 16; ++e) {
                    std::int64_t plain = 0;
                    for (int j = 0; j < n; ++j) plain += std::int64_t{rest[static_cast<std::size_t>(j)]} * own[static_cast<std::size_t>(kPad + j + kFirst + e)];
                    EXPECT_EQ(sums[e], static_cast<double>(plain)) << "most " << most << ", " << n << " numbers, " << steps << " steps, shift " << kFirst + e;
                }
            }
        }
    }
}
#endif

}  // namespace
