#ifndef MV_TEMP_FILE_SET_H
#define MV_TEMP_FILE_SET_H

#include <cstddef>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// Files that belong together (the maps of one zoning, the porosity maps of one model) and take
// their names together: each is written under its temporary name (mvPlatform::openTemp), and
// only once every one is complete are they renamed, so that a run that fails on any of them
// leaves every earlier file as it was and no temporary. The messages are the caller's: the
// functions that can fail give the position of the file that failed.
class mvTempFileSet {
 public:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  mvTempFileSet() = default;
  // What was not committed is abandoned.
  ~mvTempFileSet() { abandon(); }
  mvTempFileSet(const mvTempFileSet&) = delete;
  mvTempFileSet& operator=(const mvTempFileSet&) = delete;

  // Opens the temporary of `path` (a full path) as the next file of the set; the stream's state
  // tells whether it opened. A path given again replaces its earlier file: the later one is the
  // one renamed.
  std::ofstream& open(const std::string& path);
  std::size_t size() const { return files.size(); }
  const std::string& path(std::size_t k) const { return files[k].path; }

  // Closes file `k` once it is complete (not to hold every file open); false, every temporary
  // of the set then removed, when one of its writes or its close failed.
  bool close(std::size_t k);
  // Closes every file still open, checks that every name can take its file (no folder or device
  // stands there), then renames every temporary onto its name. Returns `none` on success,
  // otherwise the position of the file that failed, every temporary then removed and, unless
  // the rename itself failed (the system refused a rename that it had just allowed), every name
  // as it was.
  std::size_t commit();
  // Removes every temporary (a writer that gives up).
  void abandon();

 private:
  struct File {
    std::string path;
    std::unique_ptr<std::ofstream> out;  // the stream keeps its address: the test seam wraps it
    bool replaced = false;               // a later file of the set took its path
  };
  std::vector<File> files;
};

#endif
