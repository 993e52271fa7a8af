#include "common/mvTempFileSet.h"

#include <cerrno>

#include "common/mvPlatform.h"

namespace {

constexpr const char* state_writing = "writing";
constexpr const char* state_renaming = "renaming";

// A path of the record: inside input\, one name, no step out of it.
bool isSetFile(const std::string& relative) {
  const std::string input = "input\\";
  if (relative.size() <= input.size() || relative.compare(0, input.size(), input) != 0) return false;
  const std::string name = relative.substr(input.size());
  return name.find_first_of("\\/") == std::string::npos && name != "." && name != "..";
}

}  // namespace

void mvTempFileSet::keepRecord(const std::string& record_path, const std::string& simulation_folder,
                               const std::string& program_name) {
  record = record_path;
  folder = simulation_folder;
  program = program_name;
}

bool mvTempFileSet::writeRecord(const char* state, const std::string& more) {
  if (record.empty()) return true;
  std::ofstream out;
  mvPlatform::openTemp(out, record);
  if (!out.is_open()) return false;
  out << "# " << program
      << ": maps written, then renamed, together; while this file stands murvSolver does not start, and the next "
         "murvZone or murvPorosityMapper run undoes them (state writing) or finishes them (state renaming)\n";
  out << "state\t" << state << "\n";
  auto name = [this](const std::string& path) {
    return path.compare(0, folder.size(), folder) == 0 ? path.substr(folder.size()) : path;
  };
  // Once renaming, each file with the identity of its temporary, which a rename keeps: what
  // stands at a name is known for the file of this set or not.
  const bool renaming = std::string(state) == state_renaming;
  for (const File& f : files)
    if (!f.replaced) {
      out << "file\t" << name(f.path);
      if (renaming) out << "\t" << mvPlatform::fileIdentity(mvPlatform::tempPath(f.path));
      out << "\n";
    }
  if (!more.empty()) {
    bool listed = false;
    for (const File& f : files) listed = listed || (!f.replaced && f.path == more);
    if (!listed) out << "file\t" << name(more) << "\n";
  }
  return mvPlatform::commitTemp(out, record);
}

void mvTempFileSet::removeRecord() {
  if (record.empty()) return;
  const int cause = errno;
  mvPlatform::removeFile(record);
  errno = cause;
}

std::ofstream& mvTempFileSet::open(const std::string& path) {
  // The record names the file before its temporary exists, so that a run stopped here leaves no
  // temporary that the next run does not know of.
  const bool recorded = writeRecord(state_writing, path);
  for (File& f : files)
    if (!f.replaced && f.path == path) {
      // Its temporary is removed and created anew by openTemp below.
      f.replaced = true;
      if (f.out->is_open()) f.out->close();
    }
  files.push_back(File{path, std::make_unique<std::ofstream>(), false});
  if (recorded) mvPlatform::openTemp(*files.back().out, path);
  return *files.back().out;
}

bool mvTempFileSet::close(std::size_t k) {
  File& f = files[k];
  if (f.replaced || !f.out->is_open()) return true;
  if (mvPlatform::closeTemp(*f.out, f.path)) return true;
  abandon();
  return false;
}

std::size_t mvTempFileSet::commit() {
  for (std::size_t k = 0; k < files.size(); ++k)
    if (!close(k)) return k;
  for (std::size_t k = 0; k < files.size(); ++k)
    if (!files[k].replaced && !mvPlatform::replaceable(files[k].path)) {
      abandon();
      return k;
    }
  // From here on the set is complete: a run stopped among the renames is finished by the next.
  if (!writeRecord(state_renaming)) {
    abandon();
    return record_failed;
  }
  for (std::size_t k = 0; k < files.size(); ++k)
    if (!files[k].replaced && !mvPlatform::moveTemp(files[k].path)) {
      // moveTemp removed this temporary; the others and the record stay for the next run.
      left_pending = !record.empty();
      if (!left_pending) abandon();
      files.clear();
      return k;
    }
  files.clear();
  removeRecord();
  return none;
}

void mvTempFileSet::abandon() {
  for (File& f : files)
    if (!f.replaced) mvPlatform::discardTemp(*f.out, f.path);
  const bool had_files = !files.empty();
  files.clear();
  if (had_files) removeRecord();
}

mvTempFileSet::Recovery mvTempFileSet::examine(const std::string& record_path) {
  Recovery r;
  if (!mvPlatform::exists(record_path) && !mvPlatform::isLink(record_path)) return r;
  r.outcome = Recovery::unreadable;
  std::ifstream in;
  mvPlatform::openIn(in, record_path);
  if (!in.is_open()) return r;
  std::string line;
  bool renaming = false;
  std::size_t n = 0;     // lines read
  std::size_t kept = 0;  // lines that are not blank
  while (std::getline(in, line)) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    r.line = n;
    // a record opened and saved in an editor may gain blank lines
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    ++kept;
    if (kept == 1) {
      if (line.rfind("# ", 0) != 0) return r;
      r.program = line.substr(2, line.find(':') == std::string::npos ? std::string::npos : line.find(':') - 2);
    } else if (kept == 2) {
      if (line != std::string("state\t") + state_writing && line != std::string("state\t") + state_renaming) return r;
      renaming = line == std::string("state\t") + state_renaming;
    } else {
      if (line.rfind("file\t", 0) != 0) return r;
      const std::size_t tab = line.find('\t', 5);
      const std::string file = line.substr(5, tab == std::string::npos ? std::string::npos : tab - 5);
      if (!isSetFile(file)) return r;
      r.files.push_back(file);
      r.identities.push_back(tab == std::string::npos ? std::string() : line.substr(tab + 1));
    }
  }
  r.line = n + 1;
  if (kept < 2) return r;
  r.line = 0;
  r.outcome = renaming ? Recovery::completed : Recovery::undone;
  return r;
}

mvTempFileSet::Recovery mvTempFileSet::recover(const std::string& record_path, const std::string& folder) {
  Recovery r = examine(record_path);
  if (r.outcome == Recovery::no_record || r.outcome == Recovery::unreadable) return r;
  if (r.outcome == Recovery::completed) {
    // Completed only from the temporaries the record names, each the file the stopped run wrote
    // (or renamed already): where one is gone or another, the set cannot be completed.
    for (std::size_t k = 0; k < r.files.size(); ++k) {
      const std::string path = folder + r.files[k];
      const std::string temp = mvPlatform::tempPath(path);
      const bool left = mvPlatform::exists(temp) || mvPlatform::isLink(temp);
      const std::string& identity = r.identities[k];
      if (!identity.empty() && mvPlatform::fileIdentity(left ? temp : path) == identity) continue;
      r.failed_file = r.files[k];
      r.outcome = Recovery::incomplete;
      return r;
    }
  }
  for (const std::string& file : r.files) {
    const std::string path = folder + file;
    const std::string temp = mvPlatform::tempPath(path);
    if (!mvPlatform::exists(temp) && !mvPlatform::isLink(temp)) continue;  // renamed already, or never made
    const bool done = r.outcome == Recovery::completed
                          ? mvPlatform::replaceable(path) && mvPlatform::renameFile(temp, path)
                          : mvPlatform::removeFile(temp);
    if (!done) {
      r.failed_file = file;
      r.outcome = Recovery::failed;
      return r;
    }
  }
  // A record left half written by a run stopped while it wrote it.
  mvPlatform::removeFile(mvPlatform::tempPath(record_path));
  if (!mvPlatform::removeFile(record_path)) {
    r.failed_file = record_path.substr(folder.size());
    r.outcome = Recovery::failed;
  }
  return r;
}

void mvTempFileSet::removeTemporaries(const Recovery& r, const std::string& folder) {
  for (const std::string& file : r.files) {
    const std::string temp = mvPlatform::tempPath(folder + file);
    if (mvPlatform::exists(temp) || mvPlatform::isLink(temp)) mvPlatform::removeFile(temp);
  }
}
