#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "common/mvPlatform.h"

// Under AddressSanitizer its own allocator serves every request: operator new is left to it.
#if defined(__SANITIZE_ADDRESS__)
#define MV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MV_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

// The heap's growth step set by prepareLargeHeap (M_TOP_PAD); 0 while the system's own holds.
std::size_t heap_pad = 0;
std::size_t refused_bytes = 0;
// The address space held when the request was refused: the report comes after the tables of the
// failed step are freed, when the process holds less.
std::uint64_t held_at_refusal = 0;
void* reserve = nullptr;
const char* phase = "starting";

// The heap grows by what each request needs from here on. True when it grew by a larger step
// before, so that a request refused with the step is worth asking again without it.
bool dropHeapPad() {
  if (heap_pad == 0) return false;
  heap_pad = 0;
  mallopt(M_TOP_PAD, 0);
  return true;
}

}  // namespace

namespace mvPlatform {

void prepareLargeHeap() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  // Large blocks come from the heap too, and the heap grows in steps of 2 GiB of address space
  // (touched pages only count), so that one advice covers what the mesh allocates next. Under a
  // limit on the address space (ulimit -v: shared servers, batch queues) such a step would be
  // refused long before the memory runs out: there it is a small part of the limit, and a
  // request refused with it is asked again without it (operator new below).
  constexpr std::size_t largest_pad = std::size_t(1) << 31;
  const std::uint64_t limit = addressSpaceLimit();
  const std::size_t pad =
      limit == 0 ? largest_pad : static_cast<std::size_t>(std::min<std::uint64_t>(largest_pad, limit / 32));
  heap_pad = pad > 4096 ? pad - 4096 : 0;
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, static_cast<int>(heap_pad));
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

namespace {
// The report of the program frame, written without asking for memory.
[[noreturn]] void sayShortage() {
  char text[640];
  const double mib = 1024.0 * 1024.0;
  const unsigned long long asked = refused_bytes, held = mvPlatform::addressSpaceHeldAtRefusal(),
                           limit = mvPlatform::addressSpaceLimit();
  int n = std::snprintf(text, sizeof text,
                        "[Err.] Not enough memory while %s: %s asked for %.1f MiB (%llu bytes) more, holding %.1f MiB "
                        "(%llu bytes)",
                        phase, program_invocation_short_name, static_cast<double>(asked) / mib, asked,
                        static_cast<double>(held) / mib, held);
  if (n > 0 && static_cast<std::size_t>(n) < sizeof text)
    n += limit > 0 ? std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n),
                                   ", beyond the limit of %.1f MiB (%llu bytes) set on its address space (ulimit -v) \n"
                                   "Fatal error occured. Quitting.\n",
                                   static_cast<double>(limit) / mib, limit)
                   : std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n),
                                   ", which the system refused \nFatal error occured. Quitting.\n");
  if (n > 0) {
    const ssize_t written = write(STDERR_FILENO, text, std::min(static_cast<std::size_t>(n), sizeof text - 1));
    static_cast<void>(written);
  }
  _exit(1);
}
}  // namespace

void refuseMemory(std::size_t bytes) {
  refused_bytes = bytes;
  held_at_refusal = addressSpaceInUse();
  // Even the exception takes a little memory.
  releaseReserve();
  std::set_terminate(sayShortage);
  throw std::bad_alloc();
}

void askRoom(std::size_t bytes) {
  if (bytes == 0) return;
  void* room = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) refuseMemory(bytes);
  munmap(room, bytes);
}

void setMemoryPhase(const char* now) { phase = now; }
const char* memoryPhase() { return phase; }

std::size_t refusedRequest() { return refused_bytes; }

std::uint64_t addressSpaceHeldAtRefusal() { return held_at_refusal != 0 ? held_at_refusal : addressSpaceInUse(); }

std::uint64_t addressSpaceInUse() {
  // Read without asking for memory: it is said when none is left.
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[64] = {};
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  const unsigned long long pages = n > 0 ? std::strtoull(text, nullptr, 10) : 0;
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? pages * static_cast<std::uint64_t>(page) : 0;
}

std::uint64_t addressSpaceLimit() {
  struct rlimit limit = {};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

void setAsideReserve() {
  if (!reserve) reserve = std::malloc(std::size_t(1) << 18);
}

void releaseReserve() {
  std::free(reserve);
  reserve = nullptr;
  // The report of the shortage asks for little: a step of the heap's size would be refused too.
  dropHeapPad();
}

}  // namespace mvPlatform

#ifndef MV_ADDRESS_SANITIZER
// Every allocation of the programs: a request refused while the heap grows by a large step is
// asked again without the step, and one that cannot be met leaves its size for the report.
void* operator new(std::size_t bytes) {
  for (;;) {
    if (void* block = std::malloc(bytes == 0 ? 1 : bytes)) return block;
    if (dropHeapPad()) continue;
    if (std::new_handler handler = std::get_new_handler()) {
      handler();
      continue;
    }
    mvPlatform::refuseMemory(bytes);
  }
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#endif
