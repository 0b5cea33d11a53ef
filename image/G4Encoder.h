#pragma once
// CCITT Group 4 (T.6) coding of 1-bit rows, as TIFF fax strips hold it: white-is-zero, the first pixel in
// the most significant bit of each byte, a strip ended by EOFB. Rows are found as lists of changing
// elements by scanning 64 pixels at a time, and coded from those lists.

#include <cstdint>
#include <vector>

namespace lumi {

class TG4Encoder {
public:
    explicit TG4Encoder(int width);

    // Codes one row of Width pixels in the image's own bits: a 0 bit is black, a 1 bit white. The row
    // must hold (Width + 7) div 8 bytes; bits past the last pixel are ignored.
    void AddRow(const std::uint8_t* row);
    // Ends the strip (EOFB, padded to a byte) and hands its bytes over; the next row starts a new strip
    // on an all-white reference row.
    std::vector<std::uint8_t> FinishStrip();

private:
    int width_;
    std::vector<int> reference_;  // changing elements of the row above, then three times Width
    std::vector<int> coding_;     // changing elements of the row being coded, then three times Width
    std::vector<std::uint8_t> out_;
    std::uint64_t bits_ = 0;  // pending code bits, the oldest in the most significant places
    int count_ = 0;           // number of pending bits (below 32 between calls)

    void ChangingElements(const std::uint8_t* row, std::vector<int>& elements) const;
    void Put(std::uint32_t code, int length);
    void PutRun(int run, bool black);
    void StartStrip();
};

}  // namespace lumi
