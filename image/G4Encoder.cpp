/*
 * Encodes 1-bit rows as CCITT Group 4 (T.6) two-dimensional code, one strip at a time: construct
 * with the width, then call AddRow for each row and FinishStrip. ChangingElements turns a row into
 * the columns where its colour changes, and AddRow codes those columns against the previous row's
 * (reference_) with pass, vertical or horizontal codes. Put packs code bits most-significant-first
 * into a 64-bit buffer and moves whole bytes to out_. FinishStrip closes the strip with two EOL
 * codes, pads to a byte and resets, so the next strip codes its first row against an all-white row
 * again.
 */
#include "image/G4Encoder.h"

#include <array>
#include <bit>
#include <cstring>
#include <string_view>

namespace lumi {

namespace {

struct TCode {
    std::uint16_t Bits = 0;
    std::uint8_t Length = 0;
};

// Reads '0'/'1' text as bits, the first character most significant: "011" gives Bits 3, Length 3.
constexpr TCode CodeOf(std::string_view text) {
    TCode c;
    for (char ch : text) c.Bits = static_cast<std::uint16_t>((c.Bits << 1) | (ch == '1' ? 1 : 0));
    c.Length = static_cast<std::uint8_t>(text.size());
    return c;
}

template <std::size_t N>
constexpr std::array<TCode, N> Codes(const std::string_view (&texts)[N]) {
    std::array<TCode, N> codes{};
    for (std::size_t i = 0; i < N; ++i) codes[i] = CodeOf(texts[i]);
    return codes;
}

// Terminating codes of runs 0..63, then make-up codes of runs 64, 128, .. 1728 (T.4 tables 2 and 3).
constexpr std::string_view kWhiteTexts[] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",     "1111",
    "10011",    "10100",    "00111",    "01000",    "001000",   "000011",   "110100",   "110101",
    "101010",   "101011",   "0100111",  "0001100",  "0001000",  "0010111",  "0000011",  "0000100",
    "0101000",  "0101011",  "0010011",  "0100100",  "0011000",  "00000010", "00000011", "00011010",
    "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111", "00101000",
    "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101", "00001010",
    "00001011", "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011", "00110100",
    // make-up
    "11011",     "10010",     "010111",    "0110111",   "00110110",  "00110111",  "01100100",
    "01100101",  "01101000",  "01100111",  "011001100", "011001101", "011010010", "011010011",
    "011010100", "011010101", "011010110", "011010111", "011011000", "011011001", "011011010",
    "011011011", "010011000", "010011001", "010011010", "011000",    "010011011"};

constexpr std::string_view kBlackTexts[] = {
    "0000110111",   "010",          "11",           "10",           "011",          "0011",
    "0010",         "00011",        "000101",       "000100",       "0000100",      "0000101",
    "0000111",      "00000100",     "00000111",     "000011000",    "0000010111",   "0000011000",
    "0000001000",   "00001100111",  "00001101000",  "00001101100",  "00000110111",  "00000101000",
    "00000010111",  "00000011000",  "000011001010", "000011001011", "000011001100", "000011001101",
    "000001101000", "000001101001", "000001101010", "000001101011", "000011010010", "000011010011",
    "000011010100", "000011010101", "000011010110", "000011010111", "000001101100", "000001101101",
    "000011011010", "000011011011", "000001010100", "000001010101", "000001010110", "000001010111",
    "000001100100", "000001100101", "000001010010", "000001010011", "000000100100", "000000110111",
    "000000111000", "000000100111", "000000101000", "000001011000", "000001011001", "000000101011",
    "000000101100", "000001011010", "000001100110", "000001100111",
    // make-up
    "0000001111",    "000011001000",  "000011001001",  "000001011011",  "000000110011",  "000000110100",
    "000000110101",  "0000001101100", "0000001101101", "0000001001010", "0000001001011", "0000001001100",
    "0000001001101", "0000001110010", "0000001110011", "0000001110100", "0000001110101", "0000001110110",
    "0000001110111", "0000001010010", "0000001010011", "0000001010100", "0000001010101", "0000001011010",
    "0000001011011", "0000001100100", "0000001100101"};

// Make-up codes of runs 1792, 1856, .. 2560, the same for both colours (T.4 table 4).
constexpr std::string_view kWideTexts[] = {"00000001000",  "00000001100",  "00000001101",  "000000010010",
                                           "000000010011", "000000010100", "000000010101", "000000010110",
                                           "000000010111", "000000011100", "000000011101", "000000011110",
                                           "000000011111"};

constexpr auto kWhite = Codes(kWhiteTexts);
constexpr auto kBlack = Codes(kBlackTexts);
constexpr auto kWide = Codes(kWideTexts);
static_assert(kWhite.size() == 64 + 27 && kBlack.size() == 64 + 27 && kWide.size() == 13);

// Two-dimensional mode codes: pass, horizontal, and vertical for a1 - b1 = -3 .. 3.
constexpr TCode kPass = CodeOf("0001");
constexpr TCode kHorizontal = CodeOf("001");
constexpr std::array<TCode, 7> kVertical = {CodeOf("0000010"), CodeOf("000010"), CodeOf("010"), CodeOf("1"),
                                            CodeOf("011"),     CodeOf("000011"), CodeOf("0000011")};
constexpr TCode kEol = CodeOf("000000000001");

// The make-up code of a multiple of 64 from 64 to 2560.
TCode MakeUp(int run, bool black) {
    // Run 64 gives index 1, the first make-up entry at position 64 of a table; run 1920 gives
    // index 30 and the wide code kWide[2].
    const int index = run / 64;  // 1 .. 40
    if (index <= 27) return (black ? kBlack : kWhite)[static_cast<std::size_t>(63 + index)];
    return kWide[static_cast<std::size_t>(index - 28)];
}

}  // namespace

TG4Encoder::TG4Encoder(int width) : width_(width) { StartStrip(); }

void TG4Encoder::StartStrip() {
    // Three Width entries, as ChangingElements appends, so b1 and b2 read Width once the row's
    // changes run out.
    reference_.assign(3, width_);  // an all-white row above the first
    out_.clear();
    bits_ = 0;
    count_ = 0;
}

void TG4Encoder::Put(std::uint32_t code, int length) {
    // The code goes just below the count_ bits already held; count_ is below 8 between calls, so
    // any code up to 56 bits fits. For example, count_ 5 and length 4 shift the code left by 55.
    bits_ |= static_cast<std::uint64_t>(code) << (64 - count_ - length);
    count_ += length;
    while (count_ >= 8) {
        out_.push_back(static_cast<std::uint8_t>(bits_ >> 56));
        bits_ <<= 8;
        count_ -= 8;
    }
}

void TG4Encoder::PutRun(int run, bool black) {
    // Leaves at most 2623 = 2560 + 63, which one make-up code and one terminating code can cover.
    // For example, 5200 emits two 2560 codes, and the remaining 80 is coded as 64 plus 16.
    for (; run >= 2624; run -= 2560) Put(kWide.back().Bits, kWide.back().Length);
    if (run >= 64) {
        const TCode c = MakeUp(run & ~63, black);
        Put(c.Bits, c.Length);
        run &= 63;
    }
    const TCode c = (black ? kBlack : kWhite)[static_cast<std::size_t>(run)];
    Put(c.Bits, c.Length);
}

// The columns where the colour changes, the row starting on an imaginary white pixel: even entries
// start black runs, odd entries white runs. Three entries of Width follow.
void TG4Encoder::ChangingElements(const std::uint8_t* row, std::vector<int>& elements) const {
    elements.clear();
    const int bytes = (width_ + 7) / 8;
    // The pixel before column 0 counts as white, so a row that starts black gives an element at 0.
    std::uint64_t before = 0;  // the black bit of the pixel before the word, in the lowest place
    for (int b = 0; b < bytes; b += 8) {
        std::uint64_t v = 0;
        if (b + 8 <= bytes) {
            std::memcpy(&v, row + b, 8);
            // After the swap the row's first pixel is the top bit of v, so leading-zero counts
            // give pixel offsets.
            v = __builtin_bswap64(v);
        } else {
            // Bytes past the row's end read as 0xFF, which counts as white, because a 0 bit is
            // black (black = ~v).
            for (int i = 0; i < 8; ++i) v = (v << 8) | (b + i < bytes ? row[b + i] : 0xFFu);
        }
        const std::uint64_t black = ~v;
        // A bit is set where a pixel's colour differs from the pixel to its left; the top bit is
        // compared with the previous word's last pixel.
        std::uint64_t change = black ^ ((black >> 1) | (before << 63));
        before = black & 1;
        const int left = width_ - 8 * b;  // pixels of the row from this word on
        // Drops changes in the padding past the last pixel, e.g. width 70 keeps the top 6 bits of
        // the second word; the test also avoids a shift by 64.
        if (left < 64) change &= ~(~std::uint64_t{0} >> left);
        while (change != 0) {
            const int at = std::countl_zero(change);
            elements.push_back(8 * b + at);
            // Clears the found bit, so columns are pushed in increasing order.
            change &= ~(std::uint64_t{1} << 63 >> at);
        }
    }
    elements.insert(elements.end(), 3, width_);
}

void TG4Encoder::AddRow(const std::uint8_t* row) {
    ChangingElements(row, coding_);
    const int* c = coding_.data();
    const int* r = reference_.data();
    int a0 = -1;  // before the first pixel
    int colour = 0;  // of a0: 0 white, 1 black
    std::size_t i = 0;  // a1 = c[i]
    std::size_t j = 0;  // the first reference element right of a0
    for (;;) {
        while (r[j] <= a0) ++j;
        // While a0 is white, a1 is a change to black and b1 must be an even (black-starting)
        // element; an odd j is moved one place on.
        const std::size_t b = j + ((j & 1) != static_cast<std::size_t>(colour) ? 1 : 0);  // b1: of a1's colour
        const int b1 = r[b], b2 = r[b + 1];
        const int a1 = c[i];
        // Pass mode: the reference run ends before a1, so a0 jumps to b2 and keeps its colour.
        if (b2 < a1) {
            Put(kPass.Bits, kPass.Length);
            a0 = b2;
        } else if (const int d = a1 - b1; d >= -3 && d <= 3) {
            const TCode v = kVertical[static_cast<std::size_t>(d + 3)];
            Put(v.Bits, v.Length);
            a0 = a1;
            colour ^= 1;
            ++i;
        } else {
            const int a2 = c[i + 1];
            Put(kHorizontal.Bits, kHorizontal.Length);
            // At the row start a0 is -1, but the first run is counted from column 0.
            PutRun(a1 - (a0 < 0 ? 0 : a0), colour != 0);
            PutRun(a2 - a1, colour == 0);
            a0 = a2;
            i += 2;
        }
        // Every mode moves a0 to an element of a row, and each row ends with Width, so the loop
        // ends, and c[i + 1] and r[b + 1] stay within the vectors.
        if (a0 >= width_) break;
    }
    // The row just coded becomes the reference for the next row.
    reference_.swap(coding_);
}

std::vector<std::uint8_t> TG4Encoder::FinishStrip() {
    // T.6 ends a coded block with two EOL codes.
    Put(kEol.Bits, kEol.Length);
    Put(kEol.Bits, kEol.Length);
    // Zero bits pad the last byte, which Put then flushes.
    if (count_ > 0) Put(0, 8 - count_);
    std::vector<std::uint8_t> strip;
    strip.swap(out_);
    StartStrip();
    return strip;
}

}  // namespace lumi
