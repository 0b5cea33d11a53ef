// The benchmarks of lumi_bench run with the allocator settings that both programs take at start.
#include "image/PageMemory.h"

namespace {

[[maybe_unused]] const bool programAllocator = lumi::KeepFreedPageMemory();

}  // namespace
