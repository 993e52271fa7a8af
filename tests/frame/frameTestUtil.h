#ifndef MURV_FRAME_TEST_UTIL_H
#define MURV_FRAME_TEST_UTIL_H

// Helpers of the frame tests: a simulation folder in a temporary directory and the log lines
// written while an object of the frame works on it.

#include <string>

#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "testUtil.h"

namespace frametest {

namespace fs = std::filesystem;

// Routes the message log into a file for the object's lifetime; text() returns what was logged.
class LogCapture {
 public:
  explicit LogCapture(const fs::path& file) : path_(file) {
    log_.open(path_);
    mvMessage::outfile = &log_;
  }
  ~LogCapture() { mvMessage::outfile = nullptr; }
  std::string text() {
    log_.flush();
    return murvtest::readFile(path_);
  }

 private:
  fs::path path_;
  std::ofstream log_;
};

// A simulation folder with an input folder and an io on it.
class SimFolder {
 public:
  SimFolder() : io_(dir_.str()) { fs::create_directories(dir_.path() / "input"); }
  void write(const std::string& relative, const std::string& content) {
    murvtest::writeFile(dir_.path() / relative, content);
  }
  mvIO* io() { return &io_; }
  fs::path path() const { return dir_.path(); }

 private:
  murvtest::TempDir dir_;
  mvIO io_;
};

inline bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

}  // namespace frametest

#endif
