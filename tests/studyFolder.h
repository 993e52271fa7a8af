#ifndef MURV_STUDY_FOLDER_H
#define MURV_STUDY_FOLDER_H

// A simulation folder for the tests that run the programs as a user runs them: copied from
// fixture folders (tests/data, the examples) or written by the test, its run parameters edited,
// the programs run on it and its files read back. The folder is a fresh temporary one, removed
// with the object.

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "testUtil.h"

namespace murvtest {

// A folder of tests/data, and an example study.
inline fs::path testData(const std::string& relative) { return fs::path(MURV_TEST_DATA_DIR) / relative; }
inline fs::path example(const std::string& name) { return fs::path(MURV_SOURCE_DIR) / "examples" / name; }

class StudyFolder {
 public:
  StudyFolder() = default;
  // The folders copied in this order, each over what the ones before it put there.
  explicit StudyFolder(std::initializer_list<fs::path> fixtures) {
    for (const fs::path& f : fixtures) copyTree(f, path());
  }
  StudyFolder(const StudyFolder&) = delete;
  StudyFolder& operator=(const StudyFolder&) = delete;

  const fs::path& path() const { return dir_.path(); }
  // A name under the folder, with '/' or as the programs store and print it ("output\x.txt").
  fs::path path(const std::string& relative) const {
    std::string p = relative;
    for (char& c : p)
      if (c == '\\') c = '/';
    return dir_.path() / p;
  }
  std::string str() const { return dir_.str(); }

  std::string file(const std::string& relative) const { return readFile(path(relative)); }
  // The values of a written table column by column, without its first line (its header,
  // given back in `header` when asked).
  std::vector<std::vector<double>> table(const std::string& relative, std::vector<std::string>* header = nullptr) const;
  // The result map stored at a whole number of seconds.
  fs::path resultMap(int seconds) const {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "ResultHydro_p%04dd%02dh%02dm%02ds000.txt", seconds / 86400, seconds / 3600 % 24,
                  seconds / 60 % 60, seconds % 60);
    return path("output") / stamp;
  }
  bool has(const std::string& relative) const { return fs::exists(path(relative)); }
  void write(const std::string& relative, const std::string& text) const { writeFile(path(relative), text); }

  // Sets `key` of input\input.solv to `value`: its line (the lines whose first word it is)
  // becomes "key value"; a key the file does not hold is added at its end.
  void set(const std::string& key, const std::string& value) const { setLine(key, key + " " + value); }
  // The same with the whole line as given (a misspelt key, a value the reader refuses).
  void setLine(const std::string& key, const std::string& line) const {
    const std::string relative = "input/input.solv";
    std::istringstream in(file(relative));
    std::string text, out;
    bool done = false;
    while (std::getline(in, text)) {
      if (text.rfind(key + " ", 0) == 0) {
        text = line;
        done = true;
      }
      out += text + "\n";
    }
    if (!done) out += line + "\n";
    write(relative, out);
  }

  // One program on the folder; `prefix` goes before it (a "timeout N ").
  RunResult run(const std::string& program = "murvSolver", const std::string& prefix = "") const {
    return runProgram(program, quote(str()), prefix);
  }
  // The programs in order, up to the first that fails: its result (its error stream begins with
  // its name), or the last one's.
  RunResult runAll(std::initializer_list<const char*> programs) const {
    RunResult r;
    for (const char* program : programs) {
      r = run(program);
      if (r.exit_code != 0) {
        r.err = std::string(program) + ":\n" + r.err;
        break;
      }
    }
    return r;
  }
  // The console log of a program (the solver's by default).
  std::string log(const std::string& name = "console_Solver.log") const { return file("log/" + name); }

 private:
  TempDir dir_;
};

// The rows of numbers of a text table after its first `skip` lines (empty lines left out).
inline std::vector<std::vector<double>> tableRows(const std::string& text, int skip) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(text);
  std::string line;
  for (int k = 0; k < skip && std::getline(in, line); ++k) {
  }
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::vector<double> row;
    double v;
    while (ls >> v) row.push_back(v);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

inline std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The columns of numbers of a text table after its first line, and its first line's words.
inline std::vector<std::vector<double>> tableColumns(const std::string& text,
                                                     std::vector<std::string>* header = nullptr) {
  std::istringstream in(text);
  std::string line;
  std::vector<std::vector<double>> cols;
  bool first = true;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string piece;
    std::size_t k = 0;
    while (ls >> piece) {
      if (first) {
        if (header) header->push_back(piece);
        continue;
      }
      if (cols.size() <= k) cols.resize(k + 1);
      cols[k++].push_back(std::stod(piece));
    }
    first = false;
  }
  return cols;
}

inline std::vector<std::vector<double>> StudyFolder::table(const std::string& relative,
                                                           std::vector<std::string>* header) const {
  return tableColumns(file(relative), header);
}

}  // namespace murvtest

#endif
