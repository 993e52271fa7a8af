#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "common/mvPlatform.h"

namespace mvPlatform {

void prepareLargeHeap() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  // Large blocks come from the heap too, and the heap grows in steps of 2 GiB of address space
  // (touched pages only count), so that one advice covers what the mesh allocates next.
  constexpr std::size_t pad = std::size_t(1) << 31;
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, static_cast<int>(pad - 4096));
  void* probe = std::malloc(std::size_t(1) << 26);
  if (!probe) return;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(probe) & ~std::uintptr_t(4095);
  std::free(probe);
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace mvPlatform
