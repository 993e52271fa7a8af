#ifndef MV_BINARY_FILE_H
#define MV_BINARY_FILE_H

// The one buffered reader and writer of the suite's files. Binary fields are packed
// little-endian, placed field by field, never as a copy of a struct; the writer also takes
// text formatted in place, so the text tables go through the same buffer.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the binary files are little-endian; this build assumes a little-endian machine"
#endif

class mvBinaryWriter {
 public:
  static constexpr std::size_t default_capacity = std::size_t(1) << 22;

  explicit mvBinaryWriter(std::ostream& stream, std::size_t capacity = default_capacity)
      : out(stream), owned(capacity), buffer(owned) {}
  // Writes through `storage` (kept by the caller between files, so that a writer made many
  // times in a run does not touch fresh memory each time); it is sized to `capacity`.
  mvBinaryWriter(std::ostream& stream, std::vector<char>& storage, std::size_t capacity)
      : out(stream), buffer(storage) {
    if (buffer.size() < capacity) buffer.resize(capacity);
  }
  ~mvBinaryWriter() { flush(); }
  mvBinaryWriter(const mvBinaryWriter&) = delete;
  mvBinaryWriter& operator=(const mvBinaryWriter&) = delete;

  void putU64(std::uint64_t v) { put(&v, 8); }
  void putF64(double v) { put(&v, 8); }
  void putI32(std::int32_t v) { put(&v, 4); }
  // A text as its 64-bit length followed by its bytes.
  void putText(const std::string& text) {
    putU64(text.size());
    putBytes(text.data(), text.size());
  }
  void putBytes(const void* data, std::size_t n) {
    if (n > buffer.size() - used) {
      flush();
      if (n > buffer.size()) {
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
        return;
      }
    }
    std::memcpy(buffer.data() + used, data, n);
    used += n;
  }
  void putChar(char c) { *reserve(1) = c, ++used; }
  void putChars(const std::string& s) { putBytes(s.data(), s.size()); }

  // Room for at least n more bytes; returns where to write them, then commit(end of what was
  // written).
  char* reserve(std::size_t n) {
    if (n > buffer.size() - used) {
      flush();
      if (n > buffer.size()) buffer.resize(n);
    }
    return buffer.data() + used;
  }
  void commit(char* end) { used = static_cast<std::size_t>(end - buffer.data()); }

  void flush() {
    if (used) out.write(buffer.data(), static_cast<std::streamsize>(used));
    used = 0;
  }

 private:
  void put(const void* v, std::size_t n) {
    if (buffer.size() - used < n) flush();
    std::memcpy(buffer.data() + used, v, n);
    used += n;
  }
  std::ostream& out;
  std::vector<char> owned;
  std::vector<char>& buffer;
  std::size_t used = 0;
};

// Reads packed fields from a stream opened in binary mode at its start; every read is checked
// against the bytes the file still holds, so a short file is noticed before any value of it
// is used, and no count read from a file can make it read, skip or allocate past the end.
// The file is read in chunks that begin at multiples of the chunk size: reads that end inside
// a page make the system's read-ahead start over, at a fraction of the disk's speed.
class mvBinaryReader {
 public:
  static constexpr std::size_t default_chunk = std::size_t(1) << 22;

  mvBinaryReader(std::ifstream& stream, std::int64_t file_bytes, std::size_t chunk_bytes = default_chunk)
      : in(stream),
        total(file_bytes < 0 ? 0 : static_cast<std::uint64_t>(file_bytes)),
        chunk((chunk_bytes + 7) / 8 * 8) {
    allocate(0);
  }

  // Bytes of the file not yet consumed, and the file offset of the next one.
  std::uint64_t left() const { return total - offset(); }
  std::uint64_t offset() const { return next - static_cast<std::uint64_t>(end - cur); }

  bool getU64(std::uint64_t& v) { return get(&v, 8); }
  bool getF64(double& v) { return get(&v, 8); }
  bool getI32(std::int32_t& v) { return get(&v, 4); }
  bool getBytes(void* data, std::uint64_t n) {
    if (n > left()) return false;
    char* dst = static_cast<char*>(data);
    while (n > 0) {
      if (cur == end && !refill()) return false;
      const std::uint64_t take = std::min<std::uint64_t>(static_cast<std::uint64_t>(end - cur), n);
      std::memcpy(dst, cur, static_cast<std::size_t>(take));
      cur += take;
      dst += take;
      n -= take;
    }
    return true;
  }
  // Steps over n bytes; `count` items of `size` bytes.
  bool skip(std::uint64_t n) {
    if (n > left()) return false;
    if (n <= static_cast<std::uint64_t>(end - cur)) {
      cur += n;
      return true;
    }
    const std::uint64_t target = offset() + n;
    const std::uint64_t start = target / chunk * chunk;
    in.clear();
    in.seekg(static_cast<std::streamoff>(start));
    if (!in) return false;
    cur = end = base;
    next = start;
    if (target == start) return true;
    if (!refill()) return false;
    cur = base + (target - start);
    return cur <= end;
  }
  bool skipItems(std::uint64_t count, std::uint64_t size) {
    if (size != 0 && count > left() / size) return false;
    return skip(count * size);
  }

  // The next n bytes in place (n of at most the largest view asked for so far, which sizes
  // the buffer), 8-byte aligned, so that fields can be used without a copy; null when the
  // file ends first. advance(n) consumes them; available() tells how many follow in place.
  const char* view(std::uint64_t n) {
    if (n > room) allocate(n);
    while (static_cast<std::uint64_t>(end - cur) < n)
      if (!refill()) return nullptr;
    const std::size_t misfit = reinterpret_cast<std::uintptr_t>(cur) % 8;
    if (misfit != 0) align(misfit);
    return cur;
  }
  std::uint64_t available() const { return static_cast<std::uint64_t>(end - cur); }
  void advance(std::uint64_t n) { cur += n; }

 private:
  bool get(void* v, std::size_t n) {
    if (static_cast<std::size_t>(end - cur) >= n) {
      std::memcpy(v, cur, n);
      cur += n;
      return true;
    }
    return getBytes(v, n);
  }
  // Buffer: 8 spare bytes, `room` bytes for what is left of a chunk, up to 8 bytes of shift,
  // the chunk, 8 spare bytes. Stored as doubles so that its start is aligned.
  void allocate(std::uint64_t want) {
    const std::uint64_t new_room = (want + 7) / 8 * 8;
    // The shift that align() gave the chunk start is kept.
    const std::size_t shift =
        base ? static_cast<std::size_t>(base - (reinterpret_cast<char*>(storage.data()) + 8 + room)) : 0;
    std::vector<double> grown(static_cast<std::size_t>((8 + new_room + 8 + chunk + 8) / 8));
    char* new_base = reinterpret_cast<char*>(grown.data()) + 8 + new_room + shift;
    const std::size_t filled = static_cast<std::size_t>(end - base);
    const std::size_t pending = static_cast<std::size_t>(end - cur);
    if (pending) std::memmove(new_base + filled - pending, cur, pending);
    storage.swap(grown);
    base = new_base;
    end = new_base + filled;
    cur = end - pending;
    room = new_room;
  }
  // Moves the bytes in the buffer so that the current one is aligned; later chunks keep the
  // shift, as the chunk size is a multiple of 8.
  void align(std::size_t misfit) {
    char* first = reinterpret_cast<char*>(storage.data()) + 8 + room;
    const std::size_t shift = (8 - misfit) % 8;
    std::size_t baseShift = static_cast<std::size_t>(base - first);
    std::ptrdiff_t delta =
        static_cast<std::ptrdiff_t>((baseShift + shift) % 8) - static_cast<std::ptrdiff_t>(baseShift);
    std::memmove(cur + delta, cur, static_cast<std::size_t>(end - cur));
    cur += delta;
    end += delta;
    base += delta;
  }
  bool refill() {
    const std::size_t pending = static_cast<std::size_t>(end - cur);
    if (next >= total) return false;
    std::memmove(base - pending, cur, pending);
    const std::uint64_t want = std::min<std::uint64_t>(chunk, total - next);
    in.read(base, static_cast<std::streamsize>(want));
    const std::uint64_t got = static_cast<std::uint64_t>(in.gcount());
    cur = base - pending;
    end = base + got;
    next += got;
    if (got == 0) {
      total = next;  // the file was shorter than its size said
      return false;
    }
    return true;
  }

  std::ifstream& in;
  std::uint64_t total;
  std::uint64_t chunk;
  std::uint64_t room = 0;
  std::uint64_t next = 0;  // file offset of the byte after the buffer's end
  std::vector<double> storage;
  char* base = nullptr;
  char* cur = nullptr;
  char* end = nullptr;
};

#endif
