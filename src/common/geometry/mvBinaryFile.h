/*
 * Reads and writes binary files as packed little-endian fields through a large buffer, 4 MiB (1 <<
 * 22 bytes) by default. The writer copies each value's bytes into its buffer and passes them to
 * the stream when the buffer fills, on flush() or when it is destroyed. The reader refills its
 * buffer from the stream, but never asks for more than the byte count it was given, and returns
 * false rather than read past it. Both copy a value's raw bytes, which is why the build stops on a
 * big-endian host.
 */
#ifndef MV_BINARY_FILE_H
#define MV_BINARY_FILE_H

// Packed little-endian fields through a large buffer. Values are placed field by field, never
// as a copy of a struct.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the binary files are little-endian; this build assumes a little-endian machine"
#endif

class mvBinaryWriter {
 public:
  explicit mvBinaryWriter(std::ofstream& out, std::size_t capacity = std::size_t(1) << 22)
      : out(out), buffer(capacity) {}
  // Flushing here sends the last partial buffer to the stream; only a reference to the stream is
  // kept, so the stream must outlive the writer.
  ~mvBinaryWriter() { flush(); }

  void putU64(std::uint64_t v) { put(&v, 8); }
  void putF64(double v) { put(&v, 8); }
  void putI32(std::int32_t v) { put(&v, 4); }
  // The text is stored as an 8-byte length followed by its raw bytes, with no terminator.
  void putText(const std::string& text) {
    putU64(text.size());
    putBytes(text.data(), text.size());
  }
  void putBytes(const void* data, std::size_t n) {
    // A block that does not fit forces a flush first. A block larger than the whole buffer then
    // goes straight to the stream, and byte order is kept because the buffer is empty by then.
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
  void flush() {
    if (used) out.write(buffer.data(), static_cast<std::streamsize>(used));
    used = 0;
  }

 private:
  void put(const void* v, std::size_t n) {
    // Values are at most 8 bytes, so after a flush they fit in any buffer of 8 bytes or more.
    if (buffer.size() - used < n) flush();
    std::memcpy(buffer.data() + used, v, n);
    used += n;
  }
  std::ofstream& out;
  std::vector<char> buffer;
  std::size_t used = 0;
};

// Reads packed fields; every read is checked against the bytes the file still holds, so a
// short file is noticed before any value of it is used.
class mvBinaryReader {
 public:
  mvBinaryReader(std::ifstream& in, std::int64_t file_bytes, std::size_t capacity = std::size_t(1) << 22)
      : in(in), buffer(capacity), remaining(file_bytes < 0 ? 0 : static_cast<std::uint64_t>(file_bytes)) {}

  // Bytes not yet consumed.
  std::uint64_t left() const { return remaining + (end - pos); }

  bool getU64(std::uint64_t& v) { return get(&v, 8); }
  bool getF64(double& v) { return get(&v, 8); }
  bool getI32(std::int32_t& v) { return get(&v, 4); }
  bool getBytes(void* data, std::size_t n) {
    // The total is checked before anything is copied, so a read that is too long consumes nothing.
    if (n > left()) return false;
    char* dst = static_cast<char*>(data);
    while (n > 0) {
      if (pos == end && !refill()) return false;
      std::size_t take = end - pos < n ? end - pos : n;
      std::memcpy(dst, buffer.data() + pos, take);
      pos += take;
      dst += take;
      n -= take;
    }
    return true;
  }

 private:
  bool get(void* v, std::size_t n) {
    // Fast path: the whole value is already in the buffer.
    if (end - pos >= n) {
      std::memcpy(v, buffer.data() + pos, n);
      pos += n;
      return true;
    }
    return getBytes(v, n);
  }
  bool refill() {
    if (remaining == 0) return false;
    // The request is capped by the declared bytes still unread. A gcount of 0 means the stream
    // ended early; remaining is then zeroed so later reads fail at once.
    std::size_t want = remaining < buffer.size() ? static_cast<std::size_t>(remaining) : buffer.size();
    in.read(buffer.data(), static_cast<std::streamsize>(want));
    std::size_t got = static_cast<std::size_t>(in.gcount());
    if (got == 0) {
      remaining = 0;
      return false;
    }
    remaining -= got;
    pos = 0;
    end = got;
    return true;
  }
  std::ifstream& in;
  std::vector<char> buffer;
  std::uint64_t remaining;
  std::size_t pos = 0;
  std::size_t end = 0;
};

#endif
