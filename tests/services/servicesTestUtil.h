/*
 * Helpers for the services tests: a temporary folder that is removed when its object goes,
 * whole-file write and read in binary mode, and a builder that appends raw numbers and
 * length-prefixed text to a byte string.
 */
#ifndef SERVICES_TEST_UTIL_H
#define SERVICES_TEST_UTIL_H

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace servicesTest {

// A fresh folder under the system's temporary directory, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    // Two draws from random_device make the folder name, so tests that run side by side get
    // different folders.
    path_ = std::filesystem::temp_directory_path() / ("murv_services_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload reports failures through ec instead of throwing, so the destructor
    // never throws.
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::string dir() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

inline void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Little-endian binary builder for geometry fixtures.
struct Bytes {
  std::string data;
  // Copies the value's bytes as they lie in memory, so the byte order is the host's.
  void u64(std::uint64_t v) { data.append(reinterpret_cast<const char*>(&v), 8); }
  void i32(std::int32_t v) { data.append(reinterpret_cast<const char*>(&v), 4); }
  void f64(double v) { data.append(reinterpret_cast<const char*>(&v), 8); }
  // The text is written as an 8-byte length followed by its characters, with no terminator.
  void text(const std::string& s) {
    u64(s.size());
    data += s;
  }
};

}  // namespace servicesTest

#endif
