#pragma once
// Pixel memory of pages. A page of a colour scan is tens of megabytes, and writing into memory the
// process has never touched costs a page fault and a kernel clear for every 4 KiB: for a 300 dpi A4
// colour page, more than the work done on it. Two things spare that cost:
//   - AllocatePagePixels asks for transparent huge pages over the whole 2 MiB blocks of a buffer of two
//     huge pages or more, so a first touch there faults once per 2 MiB instead of once per 4 KiB;
//   - KeepFreedPageMemory, called once by each program at start, lets the system allocator keep freed
//     memory, up to kKeptFreeBytes, for the next page instead of handing it back and faulting it in again.

#include <cstddef>

namespace lumi {

// One transparent huge page.
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// The freed memory the allocator keeps at the top of its heap before it returns any: room for a 600 dpi
// A4 colour page (104 MB) with its undo copy, its work image and more.
constexpr std::size_t kKeptFreeBytes = std::size_t{512} << 20;

// Raw memory for Bytes of pixels (not cleared); std::bad_alloc when there is none.
void* AllocatePagePixels(std::size_t bytes);
// Frees what AllocatePagePixels returned.
void FreePagePixels(void* pixels) noexcept;

// The allocator settings of the programs: every allocation from the heap, never a mapping of its own
// (which would be returned at its free), and freed memory kept up to kKeptFreeBytes. Returns whether the
// allocator took them (False where the C library has no such settings).
bool KeepFreedPageMemory();

}  // namespace lumi
