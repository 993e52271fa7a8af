#include "common/mvPlatform.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// Binary files are written field by field in little-endian order by shifting bytes on a
// little-endian machine; refuse to build anywhere else rather than write foreign files.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "MURV needs a little-endian machine");

namespace mvPlatform {

std::string nativePath(const std::string& path) {
  std::string native = path;
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

void openIn(std::ifstream& in, const std::string& path, bool binary) {
  std::ios::openmode mode = std::ios::in;
  if (binary) mode |= std::ios::binary;
  // A folder would open here as an empty stream; it is no file to read.
  if (isDirectory(path)) return;
  in.open(nativePath(path), mode);
}

void openOut(std::ofstream& out, const std::string& path, bool binary, bool append) {
  std::ios::openmode mode = std::ios::out;
  if (binary) mode |= std::ios::binary;
  mode |= append ? std::ios::app : std::ios::trunc;
  out.open(nativePath(path), mode);
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::path(nativePath(path)), ec);
}

bool isDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(fs::path(nativePath(path)), ec);
}

bool isRegularFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::path(nativePath(path)), ec);
}

bool createDirectory(const std::string& path) {
  std::error_code ec;
  fs::path p(nativePath(path));
  fs::create_directory(p, ec);
  return fs::is_directory(p, ec);
}

bool removeFile(const std::string& path) {
  std::error_code ec;
  fs::path p(nativePath(path));
  fs::remove(p, ec);
  return !ec && !fs::exists(fs::symlink_status(p, ec));
}

bool removeAll(const std::string& path) {
  std::error_code ec;
  fs::path p(nativePath(path));
  fs::remove_all(p, ec);
  if (ec) return false;
  return !fs::exists(fs::symlink_status(p, ec));
}

bool renameFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(fs::path(nativePath(from)), fs::path(nativePath(to)), ec);
  return !ec;
}

std::int64_t fileSize(const std::string& path) {
  std::error_code ec;
  auto size = fs::file_size(fs::path(nativePath(path)), ec);
  if (ec) return -1;
  return static_cast<std::int64_t>(size);
}

bool listDirectory(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  std::error_code ec;
  fs::directory_iterator it(fs::path(nativePath(path)), ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return true;
}

void setErrorMode() {}

long processClock() {
  std::clock_t c = std::clock();
  if (c == static_cast<std::clock_t>(-1)) return 0;
  return static_cast<long>(static_cast<long long>(c) * clocksPerSecond / CLOCKS_PER_SEC);
}

}  // namespace mvPlatform
