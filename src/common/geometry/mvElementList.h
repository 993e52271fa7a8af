#ifndef MV_ELEMENT_LIST_H
#define MV_ELEMENT_LIST_H

// The link lists of the mesh elements, without a heap block per list. A cell has at most four
// nodes, sides and neighbours (mvFixedList) and an edge two nodes and two cells (mvPairList):
// those lists are held inline. A node's lists have no such bound: they are slices of flat arrays that the mesh
// sizes once for all nodes (mvLinkSlice).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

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

#endif
