#pragma once
// The dark test of true-colour pixels: luminance Round(0.299 R + 0.587 G + 0.114 B), halves to even,
// below a threshold, worked as one comparison of the weighted sum (luminance x 1000) per pixel.

#include <cstdint>

namespace lumi {

class TDarkPixelTest {
public:
    // The sum s = 299 R + 587 G + 114 B has luminance below T exactly when s / 1000 lies below
    // T - 0.5, or equals it and T - 1 is the even neighbour it rounds to.
    explicit TDarkPixelTest(int threshold)
        : limit_(1000LL * threshold - 500 + ((threshold - 1) % 2 == 0 ? 1 : 0)) {}

    // Bytes in row order: blue, green, red.
    bool operator()(const std::uint8_t* bgr) const {
        return 299LL * bgr[2] + 587LL * bgr[1] + 114LL * bgr[0] < limit_;
    }

private:
    long long limit_;
};

}  // namespace lumi
