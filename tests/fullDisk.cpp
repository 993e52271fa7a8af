#include "fullDisk.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <streambuf>
#include <vector>

#include "common/mvPlatform.h"

namespace {

// Passes `left` bytes on to the file, then refuses every write.
class FullDiskBuffer : public std::streambuf {
 public:
  FullDiskBuffer(std::streambuf* file, std::uint64_t bytes) : file(file), left(bytes) {}

 protected:
  // A refused write leaves the cause in errno, as the system's write does on a full disk.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (left == 0) {
      errno = ENOSPC;
      return traits_type::eof();
    }
    --left;
    return file->sputc(traits_type::to_char_type(c));
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::streamsize k =
        static_cast<std::streamsize>(std::min<std::uint64_t>(left, static_cast<std::uint64_t>(n)));
    const std::streamsize done = k > 0 ? file->sputn(s, k) : 0;
    left -= static_cast<std::uint64_t>(done);
    if (done < n) errno = ENOSPC;
    return done;
  }
  int sync() override { return file->pubsync(); }

 private:
  std::streambuf* file;
  std::uint64_t left;
};

struct Failure {
  std::string suffix;
  std::uint64_t bytes = 0;
};

// Reached from static initialisers (the test builds of the programs): made on first use.
Failure& failure() {
  static Failure f;
  return f;
}

// The buffers must outlive their streams.
std::vector<std::unique_ptr<FullDiskBuffer>>& buffers() {
  static std::vector<std::unique_ptr<FullDiskBuffer>> b;
  return b;
}

void fillUp(std::ofstream& out, const std::string& native) {
  const Failure& f = failure();
  if (f.suffix.empty() || native.size() < f.suffix.size() ||
      native.compare(native.size() - f.suffix.size(), f.suffix.size(), f.suffix) != 0)
    return;
  buffers().push_back(std::make_unique<FullDiskBuffer>(out.rdbuf(), f.bytes));
  static_cast<std::ostream&>(out).rdbuf(buffers().back().get());
}

}  // namespace

namespace murvtest {

void setFullDisk(const std::string& suffix, std::uint64_t bytes) {
  failure().suffix = suffix;
  failure().bytes = bytes;
  mvPlatform::setOutputHook(suffix.empty() ? nullptr : fillUp);
}

void setFullDisk(const std::string& fault) {
  std::string suffix = fault;
  std::uint64_t bytes = 0;
  const std::size_t colon = suffix.rfind(':');
  if (colon != std::string::npos && colon + 1 < suffix.size() &&
      suffix.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
    bytes = std::strtoull(suffix.c_str() + colon + 1, nullptr, 10);
    suffix.erase(colon);
  }
  setFullDisk(suffix, bytes);
}

}  // namespace murvtest
