#pragma once
// How much memory one file may make the readers take. Every reader checks a page's declared size
// against these before it allocates; a page or file beyond them raises EOutOfResources, as does any
// allocation that fails while a file is read (TDibGraphic::LoadFromStream adds the file's name).

#include <cstdint>

namespace lumi {

// The largest page, in pixels. A3 at 600 dpi is about 70 million.
constexpr std::int64_t kMaxPagePixels = std::int64_t{1} << 28;
// The largest decoded samples of one page, in bytes.
constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t{4} << 30;
// What the JPEG library may take for one picture besides our image. A progressive picture keeps all its
// coefficients, 2 bytes a sample: 420 MB for an A3 page at 600 dpi in colour without subsampling,
// 210 MB with the usual 4:2:0.
constexpr long kMaxJpegLibraryMemory = 512L << 20;
// What one page may decode of tiles that overhang it far, where four times its own samples are less.
constexpr std::uint64_t kMaxOverhangingTileBytes = std::uint64_t{64} << 20;
// The bytes of all the pages of one file loaded at once (LoadAllFrames), on the largest machine;
// a smaller one bounds them lower (LoadedPagesBound).
constexpr std::uint64_t kMaxLoadedPagesBytes = std::uint64_t{8} << 30;

// What each page of a file loaded at once takes besides its pixels, counted against the same bound: its
// image object with its palette and colour table, its canvas and timer, and the allocations behind them
// (about 3 KB for a PDF or TIFF page), with a margin.
constexpr std::uint64_t kLoadedPageOwnBytes = 4096;

// The bound on the bytes of the pages of one file loaded at once by a process that may take
// AddressSpaceBytes (0: no limit) on a machine of PhysicalBytes of memory: half the smaller of the two,
// never above kMaxLoadedPagesBytes.
std::uint64_t LoadedPagesBound(std::uint64_t physicalBytes, std::uint64_t addressSpaceBytes);
// The same for this machine and this process, as they stand at the call.
std::uint64_t LoadedPagesBound();

// The rule on the pages of one file loaded at once (LoadAllFrames): raises EOutOfResources "The pages of the file take more than <bound> MB together" when Count pages
// whose pixels (and whatever their reading decodes beyond them) take PagesBytes, with kLoadedPageOwnBytes
// a page, go past MaxBytes or this machine's bound (LoadedPagesBound), whichever is lower. A file of one
// page is read alone and is bounded by its page's own checks only.
void CheckPagesTogether(std::uint64_t pagesBytes, int count, std::uint64_t maxBytes = kMaxLoadedPagesBytes);
// The rule on the pages of one file read one at a time (the page tools), which hold one page at once and
// so are not bounded by their pixels together: raises EOutOfResources "The pages of the file decode more
// than <kMaxLoadedPagesBytes> MB beyond their own pixels" when what their reading decodes for nothing
// (tiles far larger than the pages they serve, decoded again for each page) goes past kMaxLoadedPagesBytes,
// the most that the pages loaded at once may decode in all.
void CheckDecodedBeyondPages(std::uint64_t beyondBytes);

// Raises EOutOfResources "<What> too large, <Width> x <Height> pixels" when the page is wider or taller
// than 2^31 - 1 pixels, holds more than kMaxPagePixels, or its rows of BitsPerPixel bits take more
// than kMaxDecodedBytes.
void CheckPageSize(const char* what, std::int64_t width, std::int64_t height, int bitsPerPixel);

}  // namespace lumi
