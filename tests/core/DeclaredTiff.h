#pragma once
// TIFF files written byte by byte, declaring whatever sizes a test needs: for pages the library's own
// writer would never make (a huge page of a few bytes, a tile far larger than its page, strips that all
// claim the whole file).

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lumi::test {

// One directory entry of a single value: tag, type (3 SHORT, 4 LONG), value.
using TTiffEntry = std::array<std::uint32_t, 3>;

// A little-endian TIFF of Pages directories, each of the Entries and Data as its only strip (or tile,
// with OffsetTag 324 and CountTag 325); every page points at the same Data.
inline std::string DeclaredTiff(const std::vector<TTiffEntry>& entries, const std::string& data, int pages = 1,
                                std::uint32_t offsetTag = 273, std::uint32_t countTag = 279) {
    const auto put = [](std::string& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::vector<TTiffEntry> all = entries;
    all.push_back({offsetTag, 4, 8});
    all.push_back({countTag, 4, static_cast<std::uint32_t>(data.size())});
    std::sort(all.begin(), all.end());
    std::string out = std::string("II*") + '\0';
    put(out, static_cast<std::uint32_t>(8 + data.size() + data.size() % 2), 4);
    out += data;
    if (data.size() % 2) out += '\0';
    for (int page = 0; page < pages; ++page) {
        put(out, static_cast<std::uint32_t>(all.size()), 2);
        for (const auto& [tag, type, value] : all) {
            put(out, tag, 2);
            put(out, type, 2);
            put(out, 1, 4);
            put(out, value, type == 3 ? 2 : 4);
            if (type == 3) put(out, 0, 2);
        }
        const bool last = page + 1 == pages;
        put(out, last ? 0 : static_cast<std::uint32_t>(out.size() + 4), 4);
    }
    return out;
}

// A little-endian TIFF of FileBytes bytes holding one uncompressed 8-bit grey page of Width x Height in
// Strips strips, every one of which points at the whole file (offset 0, FileBytes bytes): each strip is
// within the file, their sum is Strips times the file. The bytes after the directory are random.
inline std::string SharedStripsTiff(std::uint32_t width, std::uint32_t height, std::uint32_t strips,
                                    std::uint32_t fileBytes) {
    const auto put = [](std::string& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    constexpr std::uint32_t kEntries = 9, kDirectory = 8;
    const std::uint32_t offsets = kDirectory + 2 + 12 * kEntries + 4, counts = offsets + 4 * strips;
    const std::uint32_t rows = (height + strips - 1) / strips;
    // tag, type, count, value (or where the values are)
    const std::array<std::array<std::uint32_t, 4>, kEntries> entries{{{256, 4, 1, width},
                                                                      {257, 4, 1, height},
                                                                      {258, 3, 1, 8},
                                                                      {259, 3, 1, 1},
                                                                      {262, 3, 1, 1},
                                                                      {273, 4, strips, offsets},
                                                                      {277, 3, 1, 1},
                                                                      {278, 4, 1, rows},
                                                                      {279, 4, strips, counts}}};
    std::string out = std::string("II*") + '\0';
    put(out, kDirectory, 4);
    put(out, kEntries, 2);
    for (const auto& [tag, type, count, value] : entries) {
        put(out, tag, 2);
        put(out, type, 2);
        put(out, count, 4);
        put(out, value, type == 3 && count == 1 ? 2 : 4);
        if (type == 3 && count == 1) put(out, 0, 2);
    }
    put(out, 0, 4);
    for (std::uint32_t s = 0; s < strips; ++s) put(out, 0, 4);
    for (std::uint32_t s = 0; s < strips; ++s) put(out, fileBytes, 4);
    for (std::uint32_t seed = 7; out.size() < fileBytes;) {
        seed = seed * 1103515245u + 12345u;
        out += static_cast<char>(seed >> 24);
    }
    return out;
}

// Sets entry Index of the 4-entry LONG or SHORT array of Tag (273 strip offsets, 279 strip byte counts)
// in the first directory of a little-endian TIFF; False when there is no such array.
inline bool PatchStripArray(std::vector<std::uint8_t>& tiff, std::uint32_t tag, int index, std::uint32_t value) {
    auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(tiff[at] | tiff[at + 1] << 8); };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (tiff.size() < 8 || tiff[0] != 'I') return false;
    const std::size_t ifd = u32(4);
    const std::uint32_t entries = u16(ifd);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t e = ifd + 2 + 12 * i;
        if (u16(e) != tag) continue;
        const std::uint32_t type = u16(e + 2);
        const int size = type == 4 ? 4 : type == 3 ? 2 : 0;  // LONG, SHORT
        if (size == 0 || u32(e + 4) != 4 || value >> (8 * size - 1) >> 1) return false;
        const std::size_t at = u32(e + 8) + static_cast<std::size_t>(size) * static_cast<std::size_t>(index);
        for (int b = 0; b < size; ++b) tiff[at + b] = static_cast<std::uint8_t>(value >> (8 * b));
        return true;
    }
    return false;
}

}  // namespace lumi::test
