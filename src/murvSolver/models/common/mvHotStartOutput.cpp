#include "murvSolver/models/common/mvHotStartOutput.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "common/mvFile.h"
#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"

namespace mvHotStartOutput {
namespace {

constexpr const char* unit_path = "src/murvSolver/models/common/mvHotStartOutput";
constexpr mvSourceLoc loc_prepare{unit_path, "prepare", 150};
constexpr mvSourceLoc loc_set_aside{unit_path, "setAside", 95};

// A file of output\ set aside: renamed whole, or its head and its part from `from` on copied into
// the folder, the file then cut at `from`.
struct Aside {
  std::string name;  // bare name in output\ (a map, a table, a series, the binary file)
  bool whole = true;
  std::uint64_t head = 0, from = 0, size = 0;
  std::string said;  // its line in the warning, after its name; empty for a map
};

bool standsAt(const std::string& path) { return mvPlatform::exists(path) || mvPlatform::isLink(path); }

// The folder of this hot start's files: the first of output\earlier_run\, earlier_run_2\, ...
// that does not exist, so that what an earlier hot start set aside stays as it was.
std::string asideFolder(const mvIO& io, std::uint64_t files) {
  for (std::uint64_t k = 1;; ++k) {
    const std::string folder =
        k == 1 ? mvFile::output_earlier_run_folder : mvFile::output_folder + "earlier_run_" + std::to_string(k) + "\\";
    const std::string path = io.absolutePath(folder);
    // Through a link the files would land over whatever the folder it points to holds.
    if (mvPlatform::isLink(path)) {
      logError() << "The folder" << path << "is a link to a folder elsewhere: the hot start would move" << files
                 << "file(s) of an earlier run there, over what it holds. Nothing was moved; make" << folder
                 << "a folder of the study";
      logFatal(loc_set_aside);
    }
    if (!standsAt(path.substr(0, path.size() - 1))) return folder;
  }
}

// What a set-aside has done so far: undone when a later step fails, so that output\ is left as
// it was and a rerun sets everything aside in one folder.
struct Progress {
  std::vector<std::string> copied;  // bare names of the copies made in the folder
  std::vector<std::string> moved;   // bare names renamed into the folder
};

void removeRecord(const mvIO& io) {
  const int cause = errno;
  mvPlatform::removeFile(io.absolutePath(mvFile::output_set_aside_record));
  errno = cause;
}

// A file that cannot be set aside: the system's cause, then the files moved so far put back, the
// copies and the folder removed, and what could not be undone named. What cannot be undone stays
// in the record, for the next hot start to finish.
[[noreturn]] void cannotMove(const mvIO& io, const std::string& name, const std::string& folder,
                             const std::string& cause, const Progress& done) {
  logError() << "Can't move file" << mvFile::output_folder + name << "to" << folder + ":" << cause;
  const std::string outDir = io.absolutePath(mvFile::output_folder);
  const std::string target = io.absolutePath(folder);
  std::vector<std::string> left;
  for (auto it = done.moved.rbegin(); it != done.moved.rend(); ++it)
    if (!mvPlatform::renameFile(target + *it, outDir + *it)) left.push_back(*it);
  for (const std::string& copy : done.copied)
    if (!mvPlatform::removeFile(target + copy)) left.push_back(copy + " (a copy of its part from t_0 on)");
  if (left.empty()) {
    // an empty folder left behind is taken by no later hot start: it looks for one that does not exist
    const bool removed = mvPlatform::removeFile(target.substr(0, target.size() - 1));
    removeRecord(io);
    logError() << "  nothing was moved:" << mvFile::output_folder
               << "holds the earlier run's results as they were" +
                      std::string(removed ? "" : " (and an empty folder " + folder + ")") +
                      "; mend the cause (make room on the disk) and run the hot start again";
  } else {
    std::string which;
    for (const std::string& l : left) which += (which.empty() ? "" : ", ") + l;
    logError() << "  " << static_cast<std::uint64_t>(left.size()) << "file(s) of the earlier run could not be put back"
               << "and are in" << folder + ": " + which + "; the other files are in" << mvFile::output_folder
               << "as they were; the next hot start finishes setting them aside";
  }
  logFatal(loc_set_aside);
  std::exit(1);  // not reached: the fatal message ends the program
}

// The copy of the part of a file that a hot start cuts off: its head (bytes [0, head)), then
// bytes [from, size); written whole under a temporary name. False when it could not be made
// (failureCause() says why).
bool copyParts(const std::string& from_path, const std::string& to_path, const Aside& a) {
  errno = 0;
  std::ifstream in;
  mvPlatform::openIn(in, from_path, true);
  if (!in.is_open()) return false;
  std::ofstream out;
  mvPlatform::openTemp(out, to_path, true);
  if (!out.is_open()) return false;
  std::vector<char> block(static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t{8} << 20, a.size)) + 1);
  auto copy = [&](std::uint64_t offset, std::uint64_t n) {
    in.seekg(static_cast<std::streamoff>(offset));
    while (n > 0 && in && out) {
      const std::uint64_t k = std::min<std::uint64_t>(n, block.size());
      in.read(block.data(), static_cast<std::streamsize>(k));
      out.write(block.data(), static_cast<std::streamsize>(k));
      n -= k;
    }
    return static_cast<bool>(in) && static_cast<bool>(out);
  };
  if (!copy(0, a.head) || !copy(a.from, a.size - a.from)) {
    mvPlatform::discardTemp(out, to_path);
    return false;
  }
  return mvPlatform::commitTemp(out, to_path);
}

// ---- The record of a set-aside ----
// Written whole before the folder is made and removed once every file is in the folder and every
// file continued is cut: a run stopped in between (a kill, a machine that stops) leaves it, and the
// next hot start finishes what it names, in the same folder, before it looks at output\. Text,
// one line each: a heading "# ...", "folder<TAB>output\earlier_run\", "t_0<TAB><time>", then per
// file "copy<TAB><name><TAB><head><TAB><from><TAB><size><TAB><said>" (its head and its bytes from
// `from` on copied, then the file cut at `from`; `size`: its size before) or
// "move<TAB><name><TAB><said>".

void writeRecord(const mvIO& io, const std::string& folder, double t_0, const std::vector<Aside>& aside) {
  const std::string path = io.absolutePath(mvFile::output_set_aside_record);
  std::ofstream out;
  mvPlatform::openTemp(out, path);
  if (out.is_open()) {
    char t[32];
    const auto res = std::to_chars(t, t + sizeof t, t_0);
    out << "# murvSolver: a hot start sets the files of an earlier run aside; while this file stands, the next hot "
           "start finishes it\n";
    out << "folder\t" << folder << "\n";
    out << "t_0\t" << std::string(t, res.ptr) << "\n";
    for (const Aside& a : aside) {
      if (a.whole) out << "move\t" << a.name << "\t" << a.said << "\n";
      else
        out << "copy\t" << a.name << "\t" << a.head << "\t" << a.from << "\t" << a.size << "\t" << a.said << "\n";
    }
    if (mvPlatform::commitTemp(out, path)) return;
  }
  const std::string cause = mvPlatform::failureCause();
  logError() << "Can't create file" << mvFile::output_set_aside_record << "that records the setting aside:" << cause;
  logError() << "  nothing was moved:" << mvFile::output_folder << "holds the earlier run's results as they were";
  logFatal(loc_set_aside);
}

// The record's line `number` that does not read as such: the set-aside cannot be finished.
[[noreturn]] void refuseRecord(const std::string& path, std::uint64_t number) {
  logError() << "The record" << path << "of an earlier hot start's setting aside cannot be finished (line" << number
             << "): the earlier run's files in" << mvFile::output_folder << "may be partly set aside";
  logError() << "  check" << mvFile::output_folder << "and its earlier_run folders, then remove" << path;
  logFatal(loc_set_aside);
  std::exit(1);  // not reached: the fatal message ends the program
}

bool readRecord(const mvIO& io, std::string& folder, double& t_0, std::vector<Aside>& aside) {
  const std::string path = io.absolutePath(mvFile::output_set_aside_record);
  if (!standsAt(path)) return false;
  std::ifstream in;
  mvPlatform::openIn(in, path);
  if (!in.is_open()) refuseRecord(path, 1);
  auto bareName = [](const std::string& n) {
    return !n.empty() && n.find_first_of("\\/") == std::string::npos && n != "." && n != "..";
  };
  auto number = [](const std::string& text, std::uint64_t& value) {
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
  };
  std::string line;
  std::uint64_t n = 0;
  while (std::getline(in, line)) {
    ++n;
    std::vector<std::string> f;
    for (std::size_t at = 0;;) {
      const std::size_t tab = line.find('\t', at);
      f.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    bool ok = false;
    if (n == 1) {
      ok = line.rfind("# ", 0) == 0;
    } else if (n == 2) {
      const std::string root = mvFile::output_folder + "earlier_run";
      ok = f.size() == 2 && f[0] == "folder" && f[1].size() > root.size() && f[1].compare(0, root.size(), root) == 0 &&
           f[1].back() == '\\';
      const std::string rest = ok ? f[1].substr(root.size(), f[1].size() - root.size() - 1) : "x";
      ok = ok && (rest.empty() ||
                  (rest.size() > 1 && rest[0] == '_' && rest.find_first_not_of("0123456789", 1) == std::string::npos));
      if (ok) folder = f[1];
    } else if (n == 3) {
      const auto res = f.size() == 2 ? std::from_chars(f[1].data(), f[1].data() + f[1].size(), t_0)
                                     : std::from_chars_result{nullptr, std::errc::invalid_argument};
      ok = f[0] == "t_0" && res.ec == std::errc() && res.ptr == f[1].data() + f[1].size();
    } else if (f.size() == 3 && f[0] == "move" && bareName(f[1])) {
      aside.push_back({f[1], true, 0, 0, 0, f[2]});
      ok = true;
    } else if (f.size() == 6 && f[0] == "copy" && bareName(f[1])) {
      Aside a{f[1], false, 0, 0, 0, f[5]};
      ok = number(f[2], a.head) && number(f[3], a.from) && number(f[4], a.size) && a.head <= a.from && a.from <= a.size;
      if (ok) aside.push_back(a);
    }
    if (!ok) refuseRecord(path, n);
  }
  if (n < 3) refuseRecord(path, n + 1);
  return true;
}

// A step of a set-aside that cannot be taken, where the record stays for the next hot start.
[[noreturn]] void cannotFinish(const std::string& what, const std::string& cause) {
  logError() << what + ":" << cause;
  logError() << "  the record" << mvFile::output_set_aside_record
             << "stays: mend the cause and run the hot start again, which finishes setting the files aside";
  logFatal(loc_set_aside);
  std::exit(1);  // not reached: the fatal message ends the program
}

// The files go into the folder as one step: first the copies of the parts cut off (which take
// room on the disk), then the renames (which take none), then the cuts; when a copy or a rename
// fails, what was done is undone. A step that a stopped run took already (`resumed`: the record
// it left) is passed over: a copy that stands in the folder, a file moved there.
void placeFiles(const mvIO& io, const std::string& folder, const std::vector<Aside>& aside, bool resumed) {
  const std::string target = io.absolutePath(folder);
  const std::string outDir = io.absolutePath(mvFile::output_folder);
  if (!mvPlatform::isDirectory(target) && !mvPlatform::createDirectory(target)) {
    const std::string cause = mvPlatform::failureCause();
    if (resumed) cannotFinish("Can't create directory " + target, cause);
    logError() << "Can't create directory" << target + ":" << cause;
    removeRecord(io);
    logError() << "  nothing was moved:" << mvFile::output_folder << "holds the earlier run's results as they were";
    logFatal(loc_set_aside);
  }
  Progress done;
  for (const Aside& a : aside) {
    if (a.whole || (resumed && standsAt(target + a.name))) continue;
    if (!copyParts(outDir + a.name, target + a.name, a)) {
      const std::string cause = mvPlatform::failureCause();
      if (resumed) cannotFinish("Can't move file " + mvFile::output_folder + a.name + " to " + folder, cause);
      cannotMove(io, a.name, folder, cause, done);
    }
    done.copied.push_back(a.name);
  }
  for (const Aside& a : aside) {
    if (!a.whole || (resumed && !standsAt(outDir + a.name))) continue;
    if (!mvPlatform::renameFile(outDir + a.name, target + a.name)) {
      const std::string cause = mvPlatform::failureCause();
      if (resumed) cannotFinish("Can't move file " + mvFile::output_folder + a.name + " to " + folder, cause);
      cannotMove(io, a.name, folder, cause, done);
    }
    done.moved.push_back(a.name);
  }
  // Cut where the run goes on, before the record goes: a file holding its part from t_0 on beside
  // its copy would be set aside again.
  for (const Aside& a : aside) {
    if (a.whole) continue;
    const std::int64_t size = mvPlatform::fileSize(outDir + a.name);
    if (size == static_cast<std::int64_t>(a.from)) continue;
    if (!mvPlatform::truncateFile(outDir + a.name, a.from))
      cannotFinish(outDir + a.name + " cannot be written", mvPlatform::failureCause());
  }
  removeRecord(io);
}

// One warning names the folder and what went into it.
void sayAside(const std::string& folder, const std::vector<Aside>& aside, double t_0) {
  std::uint64_t maps = 0;
  std::string first_map, last_map;
  for (const Aside& a : aside) {
    if (!a.said.empty()) continue;
    if (maps++ == 0) first_map = a.name;
    last_map = a.name;
  }
  logWarn() << "Hot start:" << static_cast<std::uint64_t>(aside.size()) << "file(s) of an earlier run are moved to"
            << folder << "so that they are not read with this run's results:";
  if (maps > 0)
    logEmpt() << "    " << maps << "result map(s) stored after t_0 =" << mvString::timeText(t_0)
              << "s: " + first_map + (maps > 1 ? " ... " + last_map : std::string());
  for (const Aside& a : aside)
    if (!a.said.empty()) logEmpt() << "    " << a.name + ":" << a.said;
}

void setAside(const mvIO& io, const std::vector<Aside>& aside, double t_0) {
  if (aside.empty()) return;
  const std::string folder = asideFolder(io, aside.size());
  writeRecord(io, folder, t_0, aside);
  placeFiles(io, folder, aside, false);
  sayAside(folder, aside, t_0);
}

// A continued file cut at `size`: what it held from there on was set aside or was a record or
// line cut short by a stopped run.
void cut(const std::string& path, std::uint64_t size) {
  if (mvPlatform::truncateFile(path, size)) return;
  const std::string cause = mvPlatform::failureCause();
  logError() << path << "cannot be written:" << cause;
  logFatal(loc_prepare);
}

}  // namespace

SeriesSplit examineSeries(const std::string& path, const std::string& head, double t_0, bool keep_t_0) {
  SeriesSplit s;
  const std::int64_t size = mvPlatform::fileSize(path);
  if (size < 0 || static_cast<std::uint64_t>(size) < head.size()) return s;
  s.size = static_cast<std::uint64_t>(size);
  std::ifstream in;
  mvPlatform::openIn(in, path, true);
  std::string start(head.size(), '\0');
  if (!in.is_open() || !in.read(start.data(), static_cast<std::streamsize>(start.size())) || start != head) return s;
  s.same_head = true;
  s.keep = head.size();
  // Each line's first piece is its time; only it is looked at, and the line of t_0 kept with the
  // later lines that may repeat it, so that a line of any length costs little memory.
  std::streambuf* buffer = in.rdbuf();
  constexpr int end = std::char_traits<char>::eof();
  char first[64];
  std::size_t held = 0;
  bool in_first = true, later = false;
  std::string line_of_t_0, line;
  std::uint64_t offset = head.size();
  for (int c = buffer->sbumpc(); c != end; c = buffer->sbumpc()) {
    ++offset;
    if (c != '\n') {
      if (in_first && (c == '\t' || c == ' ')) in_first = false;
      if (in_first && held < sizeof first) first[held++] = static_cast<char>(c);
      // the line, where it may be the line of t_0 or repeat it
      if (!later || (s.later_repeat_t_0 && line.size() <= line_of_t_0.size())) line += static_cast<char>(c);
      continue;
    }
    double t = 0.0;
    const auto res = std::from_chars(first, first + held, t);
    const bool timed = held > 0 && held < sizeof first && res.ec == std::errc() && res.ptr == first + held;
    if (!later && timed && t < t_0) {
      ++s.kept_lines;
      s.keep = offset;
    } else if (!later && !s.holds_t_0 && keep_t_0 && timed && t == t_0) {
      ++s.kept_lines;
      s.keep = offset;
      s.holds_t_0 = true;
      line_of_t_0 = line;
    } else {
      later = true;
      ++s.later_lines;
      s.later_repeat_t_0 = s.later_repeat_t_0 && s.holds_t_0 && line == line_of_t_0;
    }
    line.clear();
    held = 0;
    in_first = true;
  }
  return s;
}

namespace {

// The bare name of a file of output\ (its path from output\ on).
std::string bare(const std::string& name) { return name.substr(mvFile::output_folder.size()); }

// A fifo, folder or device at the name of a file the run continues would hold or fail the run
// at its open, after the earlier files were moved: refused before anything moves.
void refuseUncontinuable(const mvIO& io, const std::vector<Series>& series) {
  std::vector<std::string> continued = {mvFile::output_map_binary_file};
  for (const Series& s : series) continued.push_back(s.name);
  for (const std::string& name : continued) {
    const std::string path = io.absolutePath(name);
    if (mvPlatform::nonRegularKind(path) == nullptr) continue;
    logError() << "Hot start: the earlier run's" << name << "cannot be continued:";
    mvIO::reportNotAFile(path);
    logFatal(loc_prepare);
  }
}

// The maps and post-processing tables that the run's results supersede.
void mapsAndTablesAside(const mvIO& io, double t_0, const std::string& replaced_map, std::vector<Aside>& aside) {
  // The maps stored after t_0 would be read with this run's.
  std::vector<std::string> names;
  if (mvPlatform::listDirectory(io.absolutePath(mvFile::output_folder), names))
    for (const std::string& name : names)
      if ((mvIO::isResultMapName(name, "ResultHydro_p") || mvIO::isResultMapName(name, "ResultTime_p")) &&
          mvIO::timeFromFileName(name) > t_0)
        aside.push_back({name, true, 0, 0, 0, ""});
  // The run stores its own state at t_0 under the name of the earlier map of t_0.
  if (!replaced_map.empty())
    aside.push_back({replaced_map, true, 0, 0, 0,
                     "the map of t_0, of another state than the one this run starts from and stores there"});
  // Post-processing tables hold the maxima and submersions of results this run supersedes.
  for (const std::string* table :
       {&mvFile::output_map_max_file, &mvFile::output_map_max_date_file, &mvFile::output_map_submersion_durations})
    if (standsAt(io.absolutePath(*table)))
      aside.push_back({bare(*table), true, 0, 0, 0, "a post-processing table of the earlier run's results"});
}

// The binary result file goes on from the earlier run's records before t_0: what of it is set
// aside, and how it continues.
mvIO::BinContinuation examineBinary(const mvIO& io, double t_0, const Binary& binary, std::vector<Aside>& aside) {
  const std::string& bin_name = mvFile::output_map_binary_file;
  const std::string bin_path = io.absolutePath(bin_name);
  mvIO::BinContinuation bin;
  if (binary.written) {
    bin = mvIO::examineBinFileMapDecimal(bin_path, io.absolutePath(mvFile::input_geo_file), binary.names, t_0);
    // records all of t_0 and of the state the run starts from (an earlier run that ended at t_0
    // stores its last state twice) are the run's own record of t_0: cut, not set aside
    if (bin.continued && bin.dropped > 0 && !(binary.same_state && binary.same_state(bin)))
      aside.push_back({bare(bin_name), false, bin.header_bytes, bin.kept_bytes, bin.size,
                       "its " + std::to_string(bin.dropped) + " record(s) from t_0 on"});
    else if (!bin.continued && standsAt(bin_path))
      aside.push_back({bare(bin_name), true, 0, 0, 0, std::string("whole: it cannot be continued (") + bin.why + ")"});
  } else if (standsAt(bin_path)) {
    aside.push_back(
        {bare(bin_name), true, 0, 0, 0, "whole: this run writes no binary result file (output_format txt)"});
  }
  return bin;
}

// The series keep their lines before t_0 where this run writes the same columns.
std::vector<SeriesSplit> examineSeriesFiles(const mvIO& io, double t_0, bool keep_t_0,
                                            const std::vector<Series>& series, std::vector<Aside>& aside) {
  std::vector<SeriesSplit> splits(series.size());
  for (std::size_t k = 0; k < series.size(); ++k) {
    const Series& s = series[k];
    const std::string path = io.absolutePath(s.name);
    if (!standsAt(path)) continue;
    if (s.head.empty()) {
      aside.push_back({bare(s.name), true, 0, 0, 0, "whole: this run writes no such series"});
      continue;
    }
    if (!mvPlatform::isRegularFile(path)) {
      aside.push_back({bare(s.name), true, 0, 0, 0, "whole: it is no regular file"});
      continue;
    }
    splits[k] = examineSeries(path, s.head, t_0, keep_t_0);
    const SeriesSplit& split = splits[k];
    if (!split.same_head) {
      aside.push_back({bare(s.name), true, 0, 0, 0, "whole: this run writes other columns"});
    } else if (split.later_lines > 0 && !split.later_repeat_t_0) {
      aside.push_back({bare(s.name), false, s.head.size(), split.keep, split.size,
                       "its " + std::to_string(split.later_lines) +
                           (split.holds_t_0 ? " line(s) after t_0" : " line(s) from t_0 on")});
    }
  }
  return splits;
}

// Once the later results are set aside: the binary file and the series cut where the run goes on.
void continueFiles(const mvIO& io, double t_0, double t_max, double dt_map, const mvIO::BinContinuation& bin,
                   Binary& binary, const std::vector<SeriesSplit>& splits, std::vector<Series>& series) {
  const std::string& bin_name = mvFile::output_map_binary_file;
  if (binary.written) {
    if (bin.continued) {
      mvIO::cutBinFileMapDecimal(io.absolutePath(bin_name), bin, t_0, t_max, dt_map);
      binary.continued = true;
      logInfo() << "Hot start:" << bin_name << "keeps the" << bin.kept
                << "record(s) of the earlier run stored before t_0 =" << mvString::timeText(t_0)
                << "s; this run's records follow them";
    } else {
      logWarn() << "Hot start:" << bin_name
                << "is written anew and holds this run alone, from t_0 =" << mvString::timeText(t_0) << "s on ("
                << bin.why << "): maxima post-processed from it leave out the earlier run";
    }
  }
  for (std::size_t k = 0; k < series.size(); ++k) {
    if (!splits[k].same_head) continue;
    cut(io.absolutePath(series[k].name), splits[k].keep);
    series[k].continued = true;
    series[k].holds_t_0 = splits[k].holds_t_0;
    logInfo() << "Hot start:" << series[k].name << "keeps the" << splits[k].kept_lines
              << (splits[k].holds_t_0 ? "line(s) of the earlier run up to t_0 ="
                                      : "line(s) of the earlier run before t_0 =")
              << mvString::timeText(t_0) << "s; this run's lines follow them";
  }
}

}  // namespace

void finishInterrupted(const mvIO& io) {
  const std::string record = io.absolutePath(mvFile::output_set_aside_record);
  std::string folder;
  double t_0 = 0.0;
  std::vector<Aside> aside;
  if (!readRecord(io, folder, t_0, aside)) {
    // a record the stopped run had not finished writing: it had moved nothing
    if (standsAt(mvPlatform::tempPath(record))) mvPlatform::removeFile(mvPlatform::tempPath(record));
    return;
  }
  io.refuseLinkedOutputFolder(loc_prepare);
  if (mvPlatform::isLink(io.absolutePath(folder).substr(0, io.absolutePath(folder).size() - 1))) {
    logError() << "The folder" << io.absolutePath(folder) << "is a link to a folder elsewhere: the hot start would move"
               << static_cast<std::uint64_t>(aside.size()) << "file(s) of an earlier run there, over what it holds";
    refuseRecord(record, 2);
  }
  // Every file to be copied or cut is as the stopped run left it, before anything is changed: its
  // size before the cut, or after it once its copy stands in the folder.
  const std::string target = io.absolutePath(folder);
  const std::string outDir = io.absolutePath(mvFile::output_folder);
  for (std::size_t k = 0; k < aside.size(); ++k) {
    const Aside& a = aside[k];
    if (a.whole) continue;
    const std::int64_t size = mvPlatform::fileSize(outDir + a.name);
    const bool copied = standsAt(target + a.name);
    if (size == static_cast<std::int64_t>(a.size) || (copied && size == static_cast<std::int64_t>(a.from))) continue;
    logError() << "Hot start:" << mvFile::output_folder + a.name << "is not as the stopped hot start left it (" << size
               << "bytes, where the record gives" << a.size << (copied ? "or " + std::to_string(a.from) : "") + ")";
    refuseRecord(record, 4 + k);  // the files' lines follow the heading, the folder and t_0
  }
  logWarn() << "Hot start: an earlier hot start was stopped while it set the files of the run before it aside ("
            << mvFile::output_set_aside_record << "stood); this run finishes it in" << folder;
  placeFiles(io, folder, aside, true);
  sayAside(folder, aside, t_0);
}

void prepare(const mvIO& io, double t_0, double t_max, double dt_map, const std::string& replaced_map, Binary& binary,
             std::vector<Series>& series) {
  io.refuseLinkedOutputFolder(loc_prepare);
  refuseUncontinuable(io, series);
  std::vector<Aside> aside;
  mapsAndTablesAside(io, t_0, replaced_map, aside);
  const mvIO::BinContinuation bin = examineBinary(io, t_0, binary, aside);
  const std::vector<SeriesSplit> splits = examineSeriesFiles(io, t_0, replaced_map.empty(), series, aside);
  setAside(io, aside, t_0);
  continueFiles(io, t_0, t_max, dt_map, bin, binary, splits, series);
}

}  // namespace mvHotStartOutput
