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
//
// Several renames cannot be one step: a run killed between them would leave new files beside
// old ones. A set given a record (keepRecord) keeps, while it stands, a small text file naming
// its files and its state: "writing" while the temporaries are written (the earlier files are
// all as they were), "renaming" once every temporary is complete and before the first rename.
// The next run of a tool finishes what the record says (recover): it removes the temporaries of
// a set that was writing, renames those left of a set that was renaming; the solver refuses to
// start while a record stands. Record, one line each:
//   "# <program>: ..." (a heading for the reader), "state<TAB>writing" or "state<TAB>renaming",
//   then "file<TAB>input\<name>" per file of the set, its path inside the simulation folder,
//   followed once renaming by "<TAB><identity>", the identity of its temporary
//   (mvPlatform::fileIdentity, which a rename keeps). Blank lines are ignored. A set that was
//   renaming is completed only where each file of the record is its temporary, or stands at its
//   name renamed already: a temporary removed or replaced meanwhile leaves the set incomplete
//   (recover's outcome incomplete), which only its program can mend, writing the set again.
class mvTempFileSet {
 public:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);
  // commit's position of a failure of the record itself (a full disk).
  static constexpr std::size_t record_failed = static_cast<std::size_t>(-2);

  mvTempFileSet() = default;
  // What was not committed is abandoned.
  ~mvTempFileSet() { abandon(); }
  mvTempFileSet(const mvTempFileSet&) = delete;
  mvTempFileSet& operator=(const mvTempFileSet&) = delete;

  // The set keeps its record at `record_path` (a full path) from the first open on; `folder` is
  // the simulation folder (the record names the files from it on), `program` the program whose
  // set it is. Given before the first open.
  void keepRecord(const std::string& record_path, const std::string& folder, const std::string& program);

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
  // otherwise the position of the file that failed (`record_failed`: the record), every
  // temporary then removed and every name as it was; unless the rename itself failed (the system
  // refused a rename that it had just allowed): the record then stays with the temporaries not
  // yet renamed (pending()), for the next run to complete.
  std::size_t commit();
  // Removes every temporary, then the record (a writer that gives up).
  void abandon();
  // The set stopped between its renames: its record stands.
  bool pending() const { return left_pending; }

  // What a record found at the start of a run says, and what recover did with it.
  struct Recovery {
    enum Outcome { no_record, undone, completed, unreadable, incomplete, failed };
    Outcome outcome = no_record;
    std::string program;                  // whose set it is, from its heading
    std::vector<std::string> files;       // the set's files, their paths inside the folder
    std::vector<std::string> identities;  // of each file's temporary once renaming (empty: none recorded)
    std::size_t line = 0;                 // unreadable: the line at fault
    std::string failed_file;              // failed: the file that could not be renamed or removed;
                                          // incomplete: the file whose temporary is gone or another
  };
  // Reads the record at `record_path` without changing anything; outcome no_record, unreadable,
  // or undone / completed for what recover would do.
  static Recovery examine(const std::string& record_path);
  // Finishes the set of a run that was stopped: a set that was writing is undone (its
  // temporaries removed), one that was renaming is completed (its temporaries left renamed onto
  // their names); the record is then removed. An unreadable record, or a failure, is left as it
  // stands. A set that cannot be completed (incomplete) is left as it stands, nothing renamed.
  // `folder`: the simulation folder.
  static Recovery recover(const std::string& record_path, const std::string& folder);
  // Removes the temporaries of the files of a record (its program writes its set again).
  static void removeTemporaries(const Recovery& r, const std::string& folder);

 private:
  struct File {
    std::string path;
    std::unique_ptr<std::ofstream> out;  // the stream keeps its address: the test seam wraps it
    bool replaced = false;               // a later file of the set took its path
  };
  // Writes the record whole under its temporary name, then renames it onto its name.
  bool writeRecord(const char* state, const std::string& more = std::string());
  void removeRecord();

  std::vector<File> files;
  std::string record, folder, program;
  bool left_pending = false;
};

#endif
