#ifndef MV_MESH_TEXT_H
#define MV_MESH_TEXT_H

// Appending numbers to a text buffer without a temporary text per number, for the large
// tables the mesh writes.

#include <charconv>
#include <cstdint>
#include <fstream>
#include <string>

namespace mvMeshText {

// As numberToStr(value, 'e', 10).
inline void appendE10(std::string& out, double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::scientific, 10);
  out.append(buf, res.ptr);
}

template <class Int>
inline void appendInt(std::string& out, Int value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof(buf), value);
  out.append(buf, res.ptr);
}

// Hands the buffer to the stream once it is large.
inline void flushIfLarge(std::ofstream& out, std::string& buffer) {
  if (buffer.size() >= (std::size_t(1) << 20)) {
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    buffer.clear();
  }
}

inline void flush(std::ofstream& out, std::string& buffer) {
  out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  buffer.clear();
}

}  // namespace mvMeshText

#endif
