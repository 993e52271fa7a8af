#ifndef MV_ELEMENT_LIST_H
#define MV_ELEMENT_LIST_H

// The link lists of the mesh elements, without a heap block per list. A cell has at most four
// nodes, sides and neighbours (mvFixedList) and an edge two nodes and two cells (mvPairList):
// those lists are held inline. A node's lists have no such bound: they are slices of flat arrays that the mesh
// sizes once for all nodes (mvLinkSlice). The mesh keeps the elements of each kind side by side
// (mvElementStore) and hands them out as lists of pointers (mvElementRange).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/mvPlatform.h"

// Up to N entries held in place. Going beyond N is a fault of the caller: the readers refuse such
// counts before they store them, so this stops the program rather than write past the list.
template <class T, std::size_t N>
class mvFixedList {
 public:
  mvFixedList() = default;
  mvFixedList(std::initializer_list<T> list) { assign(list.begin(), list.end()); }

  static constexpr std::size_t capacity() { return N; }
  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  T* begin() { return items; }
  T* end() { return items + count; }
  const T* begin() const { return items; }
  const T* end() const { return items + count; }
  T* data() { return items; }
  const T* data() const { return items; }
  T& operator[](std::size_t k) { return items[k]; }
  const T& operator[](std::size_t k) const { return items[k]; }
  T& front() { return items[0]; }
  T& back() { return items[count - 1]; }

  void clear() { count = 0; }
  void push_back(T value) {
    if (count == N) std::abort();
    items[count++] = value;
  }
  void assign(std::size_t n, T value) {
    if (n > N) std::abort();
    std::fill(items, items + n, value);
    count = static_cast<std::uint8_t>(n);
  }
  template <class It>
  void assign(It first, It last) {
    count = 0;
    for (; first != last; ++first) push_back(*first);
  }
  mvFixedList& operator=(const std::vector<T>& list) {
    assign(list.begin(), list.end());
    return *this;
  }
  std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

 private:
  T items[N] = {};
  std::uint8_t count = 0;
};

// Exactly two entries, as an edge's nodes and an internal edge's cells (null until set).
template <class T>
class mvPairList {
 public:
  mvPairList() = default;
  mvPairList(std::initializer_list<T> list) {
    if (list.size() != 2) std::abort();
    std::copy(list.begin(), list.end(), items);
  }

  static constexpr std::size_t size() { return 2; }
  T* begin() { return items; }
  T* end() { return items + 2; }
  const T* begin() const { return items; }
  const T* end() const { return items + 2; }
  T& operator[](std::size_t k) { return items[k]; }
  const T& operator[](std::size_t k) const { return items[k]; }
  std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

 private:
  T items[2] = {};
};

// A list stored in room that its owner does not own: a slice of a flat array of the mesh, of a
// fixed room. Appending beyond the room is a fault of the caller (the mesh counts the links
// before it hands out the room), so this stops the program rather than write past the slice.
template <class T>
class mvLinkSlice {
 public:
  void setRoom(T* first, std::size_t room_size) {
    if (room_size > UINT32_MAX) std::abort();
    items = first;
    room = static_cast<std::uint32_t>(room_size);
    count = 0;
  }
  std::size_t size() const { return count; }
  std::size_t capacity() const { return room; }
  bool empty() const { return count == 0; }
  T* begin() { return items; }
  T* end() { return items + count; }
  const T* begin() const { return items; }
  const T* end() const { return items + count; }
  T& operator[](std::size_t k) { return items[k]; }
  const T& operator[](std::size_t k) const { return items[k]; }

  void push_back(T value) {
    if (count == room) std::abort();
    items[count++] = value;
  }
  std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

 private:
  T* items = nullptr;
  std::uint32_t count = 0;
  std::uint32_t room = 0;
};

// Iterates over elements stored side by side, handing out a pointer to each, as a walk over a
// list of pointers would.
template <class T>
class mvElementIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = T*;
  using difference_type = std::ptrdiff_t;
  using pointer = T* const*;
  using reference = T*;

  explicit mvElementIterator(T* element) : at(element) {}
  T* operator*() const { return at; }
  mvElementIterator& operator++() {
    ++at;
    return *this;
  }
  bool operator==(const mvElementIterator& other) const { return at == other.at; }
  bool operator!=(const mvElementIterator& other) const { return at != other.at; }

 private:
  T* at;
};

// The elements of one kind, stored side by side by the mesh, seen as a list of pointers to them.
template <class T>
class mvElementRange {
 public:
  mvElementRange() = default;
  mvElementRange(T* elements, std::size_t element_count) : first(elements), count(element_count) {}

  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  T* operator[](std::size_t k) const { return first + k; }
  mvElementIterator<T> begin() const { return mvElementIterator<T>(first); }
  mvElementIterator<T> end() const { return mvElementIterator<T>(first + count); }
  std::vector<T*> toVector() const { return std::vector<T*>(begin(), end()); }

 private:
  T* first = nullptr;
  std::size_t count = 0;
};

// A block of n elements that hold no resources, left unconstructed: the mesh's element blocks
// and the nodes' link arrays. It is mapped as one large block that is made present at once
// (mvPlatform::reserveLargeBlock), so that filling it does not take a page fault per small page.
template <class T>
class mvLargeArray {
  static_assert(std::is_trivially_destructible<T>::value, "the block is freed without destructor calls");

 public:
  mvLargeArray() = default;
  ~mvLargeArray() { reset(); }
  mvLargeArray(const mvLargeArray&) = delete;
  mvLargeArray& operator=(const mvLargeArray&) = delete;

  // Room for n elements (at least one), the previous block freed. A block that is only a bound
  // (partly filled) is left to come page by page as it is touched.
  void allocate(std::size_t n, bool filled_whole = true) {
    reset();
    const std::size_t size = (n == 0 ? 1 : n) * sizeof(T);
    void* block = mvPlatform::reserveLargeBlock(size, filled_whole);
    if (!block) mvPlatform::refuseMemory(size);
    items = static_cast<T*>(block);
    bytes = size;
  }
  void reset() {
    mvPlatform::releaseLargeBlock(items, bytes);
    items = nullptr;
    bytes = 0;
  }
  T* get() const { return items; }

 private:
  T* items = nullptr;
  std::size_t bytes = 0;
};

// Owns the elements of one kind in one block. Each is made in place, in index order, at its
// final address (an element links itself into its nodes and cells as it is made), and never
// moves. Elements hold no resources: the block is freed without destructor calls.
template <class T>
class mvElementStore {
 public:
  // Room for n elements, the previous ones freed.
  void reserve(std::size_t n) {
    items.allocate(n);
    count = 0;
    room = n;
  }
  // Makes the next element in place. Beyond the room is a fault of the caller, which counts the
  // elements first: it stops the program rather than write past the block.
  template <class... Args>
  T* emplace(Args&&... args) {
    if (count == room) std::abort();
    return new (items.get() + count++) T(std::forward<Args>(args)...);
  }
  void release() {
    items.reset();
    count = room = 0;
  }

  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  T* operator[](std::size_t k) const { return items.get() + k; }
  mvElementIterator<T> begin() const { return mvElementIterator<T>(items.get()); }
  mvElementIterator<T> end() const { return mvElementIterator<T>(items.get() + count); }
  mvElementRange<T> range() const { return mvElementRange<T>(items.get(), count); }

 private:
  mvLargeArray<T> items;
  std::size_t count = 0;
  std::size_t room = 0;
};

#endif
