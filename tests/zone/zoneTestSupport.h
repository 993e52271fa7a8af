#ifndef ZONE_TEST_SUPPORT_H
#define ZONE_TEST_SUPPORT_H

#include <fstream>
#include <string>
#include <vector>

#include "bench/gridGeometry.h"
#include "common/mvMessage.h"
#include "testUtil.h"

namespace zonetest {

// Sends the message log to a file for the life of the object, then gives its lines back.
class LogCapture {
 public:
  LogCapture() : path_(dir_.path() / "log.txt") {
    stream_.open(path_);
    previous_ = mvMessage::outfile;
    mvMessage::outfile = &stream_;
    mvMessage::nb_warn = 0;
  }
  ~LogCapture() { mvMessage::outfile = previous_; }
  std::vector<std::string> lines() {
    stream_.flush();
    std::vector<std::string> out;
    std::ifstream in(path_);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
  }

 private:
  murvtest::TempDir dir_;
  std::filesystem::path path_;
  std::ofstream stream_;
  std::ofstream* previous_ = nullptr;
};

// True when `expected` appear in `lines` in this order (other lines may come between).
inline bool containsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
  std::size_t at = 0;
  for (const std::string& line : lines)
    if (at < expected.size() && line == expected[at]) ++at;
  return at == expected.size();
}

inline std::string joinLines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// A simulation folder with a grid mesh in input\geometry.murv and the given zoning file.
inline void makeStudy(const std::filesystem::path& folder, const std::string& zoneFile, std::uint64_t nx,
                      std::uint64_t ny, double dx = 1.0, double dy = 1.0) {
  std::filesystem::create_directories(folder / "input");
  gridgeometry::writeGridGeometry((folder / "input" / "geometry.murv").string(), nx, ny, dx, dy);
  murvtest::writeFile(folder / "primary_files" / "input.zone", zoneFile);
}

// Rows of a parameter map after its five header lines, as the texts between tabs.
inline std::vector<std::vector<std::string>> mapRows(const std::string& text, std::vector<std::string>* header) {
  std::vector<std::vector<std::string>> rows;
  std::size_t pos = 0;
  int lineNo = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (lineNo <= 5) {
      if (header) header->push_back(line);
      continue;
    }
    std::vector<std::string> fields;
    std::size_t a = 0;
    while (true) {
      std::size_t b = line.find('\t', a);
      fields.push_back(line.substr(a, b == std::string::npos ? std::string::npos : b - a));
      if (b == std::string::npos) break;
      a = b + 1;
    }
    rows.push_back(fields);
  }
  return rows;
}

}  // namespace zonetest

#endif
