#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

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

namespace {

constexpr std::size_t large_page = std::size_t(1) << 21;
constexpr std::size_t small_page = 4096;

std::size_t mappedSize(std::size_t bytes) { return (bytes + small_page - 1) & ~(small_page - 1); }

}  // namespace

void* reserveLargeBlock(std::size_t bytes, bool filled_whole) {
  if (bytes < large_page) return ::operator new(bytes == 0 ? 1 : bytes, std::nothrow);
  const std::size_t size = mappedSize(bytes);
  // One large page more than needed, so that the block can start on a large-page border; the
  // slack on either side goes back at once.
  const std::size_t span = size + large_page;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t start = (base + large_page - 1) & ~std::uintptr_t(large_page - 1);
  if (start > base) munmap(mapped, start - base);
  const std::uintptr_t end = start + size;
  if (base + span > end) munmap(reinterpret_cast<void*>(end), base + span - end);
  void* block = reinterpret_cast<void*>(start);
  madvise(block, size, MADV_HUGEPAGE);
  // Where the system cannot populate in advance, the pages come on first touch as usual.
  if (filled_whole) madvise(block, size, MADV_POPULATE_WRITE);
  return block;
}

void releaseLargeBlock(void* block, std::size_t bytes) {
  if (!block) return;
  if (bytes < large_page) {
    ::operator delete(block);
    return;
  }
  munmap(block, mappedSize(bytes));
}

}  // namespace mvPlatform
