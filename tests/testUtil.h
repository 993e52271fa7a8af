#ifndef MURV_TEST_UTIL_H
#define MURV_TEST_UTIL_H

// Small helpers shared by the test programs: temporary folders, running a built program,
// reading files back.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace murvtest {

namespace fs = std::filesystem;

// Whether this build runs under AddressSanitizer, which reserves terabytes of address space and
// serves allocations itself: a limit on the address space cannot be tried there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif
#else
constexpr bool addressSanitizer = false;
#endif

// A fresh empty folder under the system's temporary directory, removed when the object dies.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
      fs::path p = fs::temp_directory_path() / ("murv_test_" + std::to_string(rd()));
      std::error_code ec;
      if (fs::create_directory(p, ec)) {
        path_ = p;
        return;
      }
    }
    std::abort();
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  fs::path path_;
};

inline std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void writeFile(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << content;
}

// Copies a fixture folder (recursively) into `dest`.
inline void copyTree(const fs::path& from, const fs::path& dest) {
  fs::create_directories(dest);
  fs::copy(from, dest, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

inline std::string quote(const std::string& s) { return "'" + s + "'"; }

// Runs `program` of `bin_dir` with the arguments as given (already quoted for the shell) and
// captures its streams; `prefix` goes before the program (a `timeout N `).
inline RunResult runFrom(const std::string& bin_dir, const std::string& program, const std::string& args,
                         const std::string& prefix) {
  TempDir capture;
  const fs::path outPath = capture.path() / "stdout";
  const fs::path errPath = capture.path() / "stderr";
  const std::string cmd = prefix + "'" + bin_dir + "/" + program + "' " + args + " >'" + outPath.string() + "' 2>'" +
                          errPath.string() + "' </dev/null";
  int status = std::system(cmd.c_str());
  RunResult r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = readFile(outPath);
  r.err = readFile(errPath);
  return r;
}

// Runs `program` (a name under MURV_BIN_DIR) as runFrom does.
inline RunResult runProgram(const std::string& program, const std::string& args, const std::string& prefix = "") {
  return runFrom(MURV_BIN_DIR, program, args, prefix);
}

// Runs the test build of `program` (under MURV_TEST_BIN_DIR, with the full-disk seam of
// fullDisk.h) on a disk that fills up: writes to the file whose path ends with the suffix of
// `full_disk` ("<suffix>" or "<suffix>:<bytes>") fail once that many bytes (0 when not given)
// have been accepted.
inline RunResult runProgramOnFullDisk(const std::string& program, const std::string& args,
                                      const std::string& full_disk) {
  return runFrom(MURV_TEST_BIN_DIR, program, args, "MURV_FAIL_WRITE=" + quote(full_disk) + " ");
}

// Runs the test build of `program` killed before its step `kill_at` that changes the file
// system (killStep.h; 0: not killed), with every step traced into the file `trace` when given.
inline RunResult runProgramKilledAt(const std::string& program, const std::string& args, std::uint64_t kill_at,
                                    const std::string& trace = "") {
  return runFrom(MURV_TEST_BIN_DIR, program, args,
                 "MURV_KILL_AT=" + std::to_string(kill_at) + " MURV_STEP_TRACE=" + quote(trace) + " ");
}

// The test build of `program` started on `folder` and held before its step `hold_at` (killStep.h)
// until the file `until` exists, its steps traced into `trace`; its streams go to `output`. Returns
// once it stands at that step (or has ended): its process id, for finishHeldProgram.
inline pid_t startProgramHeldAt(const std::string& program, const std::string& folder, std::uint64_t hold_at,
                                const std::string& until, const std::string& trace, const std::string& output) {
  const std::string path = std::string(MURV_TEST_BIN_DIR) + "/" + program;
  const std::string at = std::to_string(hold_at);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("MURV_HOLD_AT", at.c_str(), 1);
    ::setenv("MURV_HOLD_UNTIL", until.c_str(), 1);
    ::setenv("MURV_STEP_TRACE", trace.c_str(), 1);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execl(path.c_str(), path.c_str(), folder.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const std::string mark = at + "\t";
  for (int wait = 0; wait < 6000; ++wait) {
    const std::string steps = "\n" + readFile(trace);
    siginfo_t ended = {};
    if (steps.find("\n" + mark) != std::string::npos) break;
    if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pid;
}

// Lets a program held by startProgramHeldAt go on (the file `until` made) and waits for its end:
// its exit code, -1 when it did not exit by itself.
inline int finishHeldProgram(pid_t pid, const std::string& until) {
  writeFile(until, "");
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Column `name` of a text result map.
inline std::vector<double> mapColumn(const fs::path& file, const std::string& name) {
  std::ifstream in(file);
  EXPECT_TRUE(in.good()) << file;
  std::string line;
  std::getline(in, line);
  std::istringstream head(line);
  std::string word;
  int col = -1;
  for (int k = 0; head >> word; ++k)
    if (word == name) col = k;
  EXPECT_GE(col, 0) << name;
  std::vector<double> v;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    double x = 0;
    for (int k = 0; k <= col && row >> x; ++k) {
    }
    v.push_back(x);
  }
  return v;
}

}  // namespace murvtest

#endif
