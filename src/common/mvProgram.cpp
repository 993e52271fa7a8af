/*
 * Starts each tool and guards its simulation folder. startTool checks the single argument, holds
 * the folder through the run lock, refuses a folder whose earlier results were left half set
 * aside, and only then creates the folders and opens the log that mvMessage writes to. run wraps a
 * program's steps so that a std::bad_alloc ends in one shortage report, after the reserve is given
 * back and unfinished temporaries are removed. The map-set functions read the records that the
 * zone and porosity tools leave while writing their maps together: the writers finish or undo an
 * interrupted set, while other readers refuse to start over one.
 */
#include "common/mvProgram.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <new>
#include <vector>

#include "common/mvFile.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvTempFileSet.h"

namespace mvProgram {

namespace {

// Source locations given to logFatal by the refusals below, one for each function that can stop
// the program here.
constexpr mvSourceLoc loc_hold{"src/common/mvProgram", "holdFolder", 120};
constexpr mvSourceLoc loc_set_aside{"src/common/mvProgram", "refuseUnfinishedSetAside", 140};
constexpr mvSourceLoc loc_map_sets{"src/common/mvProgram", "finishInterruptedMapSets", 160};
constexpr mvSourceLoc loc_memory{"src\\common\\mvProgram", "run", 198};

// A size as a user sets a limit: "24.0 MiB (25165824 bytes)".
std::string sizeText(std::uint64_t bytes) {
  // The longest possible text, for 2^64 - 1 bytes, is about 50 characters, so 64 always holds it;
  // 25165824 bytes gives "24.0 MiB (25165824 bytes)".
  char text[64];
  std::snprintf(text, sizeof text, "%.1f MiB (%llu bytes)", static_cast<double>(bytes) / (1024.0 * 1024.0),
                static_cast<unsigned long long>(bytes));
  return text;
}

// The reserve is given back before any string is built, so that the report can find memory; the
// temporaries of interrupted writers are removed before the report is written. A request of
// unknown size (0) reads "asked for more", no held size leaves that part out, and with no
// address-space limit the system is said to have refused.
[[noreturn]] void reportShortage(const char* program) {
  mvPlatform::releaseReserve();
  mvPlatform::removeUnfinishedTemps();
  const std::uint64_t asked = mvPlatform::refusedRequest();
  const std::uint64_t held = mvPlatform::addressSpaceHeldAtRefusal();
  const std::uint64_t limit = mvPlatform::addressSpaceLimit();
  std::string what = std::string(program) + (asked > 0 ? " asked for " + sizeText(asked) + " more" : " asked for more");
  if (held > 0) what += ", holding " + sizeText(held);
  what += limit > 0 ? ", beyond the limit of " + sizeText(limit) + " set on its address space (ulimit -v)"
                    : ", which the system refused";
  logError() << "Not enough memory while " + std::string(mvPlatform::memoryPhase()) + ":" << what;
  logError() << "  run it again where more memory is available" + std::string(limit > 0 ? " (a higher ulimit -v)" : "");
  logFatal(loc_memory);
  std::exit(1);  // not reached: the fatal message ends the program
}

// The records of the tools' map sets, with the program that writes each.
struct MapSetRecord {
  const std::string* name;
  const char* program;
};
const MapSetRecord map_set_records[] = {{&mvFile::input_zone_maps_record, "murvZone"},
                                        {&mvFile::input_porosity_maps_record, "murvPorosityMapper"}};

// Joins with ", ": {"a", "b"} gives "a, b"; an empty list gives an empty text.
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

[[noreturn]] void refuseUnreadableRecord(const std::string& record, const char* program,
                                         const mvTempFileSet::Recovery& r, const mvSourceLoc& loc) {
  logError() << "The record" << record << "of maps written together cannot be read (line" << r.line << "): the maps in"
             << mvFile::input_folder << "may be partly of one run and partly of another";
  logError() << "  Run" << program << "again, which writes them all again (or check them, then remove" << record + ")";
  logFatal(loc);
  std::exit(1);  // not reached: the fatal message ends the program
}

// argc - 1 is the number of parameters given: a call with two parameters has argc 3 and prints 2.
void printUsage(const Texts& texts, int argc) {
  std::cerr << texts.name << texts.usage_count << (argc - 1) << texts.usage_count_end << '\n';
  std::cerr << "  The parameter can be:" << '\n';
  std::cerr << "    the path of the simulation folder (containing " << texts.usage_folder << ")" << '\n';
  std::cerr << texts.options->usage_help << '\n';
  std::cerr << texts.options->usage_version << '\n';
}

void printHelp(const Texts& texts) {
  std::cout << '\n';
  std::cout << "DESCRIPTION :" << '\n';
  std::cout << texts.description << '\n';
  std::cout << '\n';
  std::cout << texts.parameters_title << '\n';
  std::cout << "  " << texts.name << " should receive exactly 1 parameter" << '\n';
  std::cout << texts.can_be << '\n';
  std::cout << "    the path of the simulation folder (containing " << texts.help_folder << ")" << '\n';
  std::cout << texts.options->help_help << '\n';
  std::cout << texts.options->help_version << '\n';
  std::cout << '\n';
  std::cout << "CREATED FILES :" << '\n';
  texts.printCreatedFiles();
}

}  // namespace

// Returns 1 after a usage error, 0 after printing help or the version, and -1 when the program
// should go on with argv[1] as its folder; startTool stops on any status of 0 or more.
int handleArguments(int argc, char** argv, const Texts& texts) {
  if (argc != 2) {
    printUsage(texts, argc);
    return 1;
  }
  const std::string arg = argv[1];
  if (arg == "-h" || arg == "--help") {
    printHelp(texts);
    std::cout.flush();
    return 0;
  }
  if (arg == "-v" || arg == "--version") {
    std::cout << "MURV version " << version << std::endl;
    return 0;
  }
  // Every path is built with backslashes and mapped onto the file system, so a folder whose own
  // name holds one (an archive made elsewhere unpacks to such names) would be read as another
  // path, an existing one perhaps: it is refused before anything is touched.
  const std::string named = mvPlatform::backslashNamedPart(arg);
  // The backslash test comes before exists and isDirectory, since both map the path and would look
  // at the other folder.
  if (!named.empty()) {
    std::cerr << "Folder " << arg << " is refused: the name " << named << " holds a backslash, which the programs "
              << "read as a folder separator (they would work in " << mvPlatform::nativePath(arg) << ")" << std::endl;
    std::cerr << "Rename it without the backslash, or run the program from inside the folder with the argument ."
              << std::endl;
    return 1;
  }
  if (!mvPlatform::exists(arg)) {
    std::cerr << "Folder " << arg << " does not exist" << std::endl;
    std::cerr << "Use option -h or --help to display option menu" << std::endl;
    return 1;
  }
  if (!mvPlatform::isDirectory(arg)) {
    std::cerr << "Folder " << arg << " is not a directory" << std::endl;
    std::cerr << "Use option -h or --help to display option menu" << std::endl;
    return 1;
  }
  return -1;
}

// Folders are created before the log is opened because the log may sit in one of them. The
// heap-allocated stream is handed to mvMessage::outfile, and a log that fails to open is reported
// while io is still returned.
mvIO* openSimulationFolder(const std::string& folder, const std::string& logFile) {
  mvIO* io = new mvIO(folder);
  io->createEmptyFolders(logFile);
  std::ofstream* logStream = new std::ofstream();
  mvPlatform::openOut(*logStream, io->absolutePath(logFile));
  mvMessage::outfile = logStream;
  mvMessage::outfile_name = logFile;
  if (!logStream->is_open()) mvMessage::reportLogFailure();
  return io;
}

// For each record, own tells whether the calling program is the one that writes that set. It may
// then rewrite the set itself, where any other program would refuse.
void finishInterruptedMapSets(const mvIO& io, const char* name) {
  for (const MapSetRecord& set : map_set_records) {
    const std::string& record = *set.name;
    const bool own = std::string(set.program) == name;
    const mvTempFileSet::Recovery r = mvTempFileSet::recover(io.absolutePath(record), io.getFolder());
    // undone and completed only warn; an unreadable record refuses for any other program but not
    // for the set's own; incomplete removes the temporaries only for its own program; failed
    // always stops.
    switch (r.outcome) {
      case mvTempFileSet::Recovery::no_record:
        break;
      case mvTempFileSet::Recovery::undone:
        logWarn() << "A run of" << set.program << "was stopped while it wrote its maps (" + record + " stood):"
                  << "their temporaries are removed, and the maps of the run before it are as they were:"
                  << joined(r.files);
        break;
      case mvTempFileSet::Recovery::completed:
        logWarn() << "A run of" << set.program << "was stopped while it renamed its maps (" + record + " stood):"
                  << "the" << static_cast<std::uint64_t>(r.files.size())
                  << "map(s) of that run now all take their names:" << joined(r.files);
        break;
      case mvTempFileSet::Recovery::unreadable:
        // Its own program writes the whole set again, whatever the record holds; the record
        // stands until the new set replaces it, so that the solver does not start meanwhile.
        if (!own) refuseUnreadableRecord(record, set.program, r, loc_map_sets);
        logWarn() << "The record" << record << "of maps written together cannot be read (line" << r.line << "):" << name
                  << "writes its maps again, and the record stands until they are all written";
        break;
      case mvTempFileSet::Recovery::incomplete:
        if (own) {
          mvTempFileSet::removeTemporaries(r, io.getFolder());
          logWarn() << "A run of" << set.program << "was stopped while it renamed its maps (" + record + " stands):"
                    << "the temporary of" << r.failed_file << "is gone, so that set cannot be completed;" << name
                    << "writes its maps again, and the record stands until they are all written";
          break;
        }
        logError() << "A run of" << set.program << "was stopped while it renamed its maps (" + record + " stands):"
                   << "the temporary of" << r.failed_file << "is gone, so that set cannot be completed: the maps in"
                   << mvFile::input_folder << "are partly of that run and partly of the one before";
        logError() << "  Nothing was changed; run" << set.program << "again, which writes them all again";
        logFatal(loc_map_sets);
        break;
      case mvTempFileSet::Recovery::failed: {
        // The cause is taken before anything is logged, so that logging cannot replace the errno
        // it reads.
        const std::string cause = mvPlatform::failureCause();
        logError() << "Can't finish the maps of a run of" << set.program << "that" << record
                   << "names:" << r.failed_file << "(" + cause + ")";
        logError() << "  Mend the cause and run the program again;" << record << "stands until then";
        logFatal(loc_map_sets);
      }
    }
  }
}

// Only examines the records and changes nothing. Any record still standing stops the program: a
// readable completed one means renaming was interrupted, and every other readable outcome falls to
// the message about writing.
void refuseInterruptedMapSets(const mvIO& io, const mvSourceLoc& loc) {
  for (const MapSetRecord& set : map_set_records) {
    const std::string& record = *set.name;
    const mvTempFileSet::Recovery r = mvTempFileSet::examine(io.absolutePath(record));
    if (r.outcome == mvTempFileSet::Recovery::no_record) continue;
    if (r.outcome == mvTempFileSet::Recovery::unreadable) refuseUnreadableRecord(record, set.program, r, loc);
    if (r.outcome == mvTempFileSet::Recovery::completed)
      logError() << "A run of" << set.program << "was stopped while it renamed its maps (" + record + " stands):"
                 << "the maps in" << mvFile::input_folder << "are partly of that run and partly of the one before";
    else
      logError() << "A run of" << set.program << "was stopped while it wrote its maps (" + record + " stands):"
                 << "the maps in" << mvFile::input_folder << "are not those it was to write";
    logError() << "  Run" << set.program << "again: it finishes or undoes them first";
    logFatal(loc);
  }
}

// The reserve is set aside before the steps, so that refuseMemory has something to free.
// reportShortage never returns, so nothing needs to follow the catch.
int run(const char* program, int (*steps)(int, char**), int argc, char** argv) {
  mvPlatform::setAsideReserve();
  try {
    return steps(argc, argv);
  } catch (const std::bad_alloc&) {
    reportShortage(program);
  }
}

void setPhase(const char* phase) { mvPlatform::setMemoryPhase(phase); }

// Returns 1 when writing the log failed at any point, which the program can use as its exit
// status.
int closeLog() {
  mvMessage::finalizeLog();
  return mvMessage::logFailed() ? 1 : 0;
}

namespace {

// What of a study folder a program reads and writes: two programs whose files meet (one writes
// what the other reads or writes) never hold the folder at once.
enum FolderPart : unsigned { geometry = 1, maps = 2, results = 4 };
// reads and writes are FolderPart bit sets; a program's index in folder_uses is also its place in
// the lock file, so reordering the entries changes which place each program takes.
struct FolderUse {
  const char* program;
  unsigned reads;
  unsigned writes;
};
// The place of each program in the lock file is its position here.
constexpr FolderUse folder_uses[] = {
    {"murvSolver", geometry | maps, results},
    {"murvConverter", 0, geometry},
    // each also finishes the other's unfinished map sets
    {"murvZone", geometry, maps},
    {"murvPorosityMapper", geometry, maps},
    // its tables beside the results
    {"murvPostProcess", geometry | results, results},
};
constexpr int folder_use_count = static_cast<int>(sizeof folder_uses / sizeof folder_uses[0]);
static_assert(folder_use_count <= mvPlatform::folder_places, "a place in the lock file for each program");

// An unknown name gives -1. holdFolder then gives takeRunLock a meets of 0, so no other program's
// place refuses it.
int folderPlace(const char* name) {
  for (int p = 0; p < folder_use_count; ++p)
    if (std::string(folder_uses[p].program) == name) return p;
  return -1;
}

// murvZone and murvConverter meet, since geometry, which the converter writes, is what murvZone
// reads. murvZone and murvPostProcess do not, since maps & (geometry | results) and results &
// geometry are both 0, so those two can run at once. Any program that writes also meets itself.
bool filesMeet(const FolderUse& a, const FolderUse& b) {
  return (a.writes & (b.reads | b.writes)) != 0 || (b.writes & a.reads) != 0;
}

}  // namespace

// Returns only taken or takenOver; failed and held end the program. Only the solver's lines are
// kept (keep), so that the next solver run hears that the earlier one did not end.
mvPlatform::RunLock holdFolder(const std::string& folder, const char* name) {
  const mvIO io(folder);
  const std::string lockPath = io.absolutePath(mvFile::run_lock_file);
  const int place = folderPlace(name);
  unsigned meets = 0;
  for (int p = 0; p < folder_use_count; ++p)
    if (place >= 0 && filesMeet(folder_uses[place], folder_uses[p])) meets |= 1u << p;
  // A solver run that did not end is told to the next one: its results may be incomplete.
  const unsigned keep = 1u << folderPlace("murvSolver");
  const mvPlatform::RunLock lock = mvPlatform::takeRunLock(lockPath, place, name, meets, keep);
  if (lock.result == mvPlatform::RunLock::failed) {
    logError() << "Can't create the lock file" << lockPath << "that holds the simulation folder for this run";
    mvIO::reportNotAFile(lockPath);
    logFatal(loc_hold);
  }
  if (lock.result != mvPlatform::RunLock::held) return lock;
  const FolderUse& me = folder_uses[place];
  const FolderUse& holder = folder_uses[lock.place];
  // A second solver run gets its own fixed wording, which is kept as it stands.
  if (lock.place == place && place == folderPlace("murvSolver")) {
    // KEEP: the line of a second solver run, which scripts match
    logError() << "The simulation folder" << io.getFolder() << "is in use by another murvSolver run (process"
               << lock.holder << "). Wait for it to end: a run that was killed holds it no longer";
    logFatal(loc_hold);
  }
  {
    const mvMessage& error = logError();  // one line, ended with its block
    error << "The simulation folder" << io.getFolder() << "is in use by"
          << std::string(lock.place == place ? "another " : "a ") + holder.program << "run";
    if (lock.holder != 0) error << "(process" << lock.holder << ")";
    error << "(lock file" << mvFile::run_lock_file + "):" << name;
    // The branches are tested in order: the same program first, then this run replacing the
    // holder's inputs, then the holder writing this run's inputs, and otherwise both writing the
    // same files.
    if (lock.place == place) error << "would write the files that the run writes";
    else if ((me.writes & holder.reads) != 0)
      error << "would replace files that the run reads, and its results would match neither";
    else if ((holder.writes & me.reads) != 0)
      error << "would read files that the run is writing";
    else
      error << "would write files that the run is writing";
  }
  logError() << "  Nothing was changed; run" << name << "again once the run has ended";
  logFatal(loc_hold);
  return lock;  // not reached: the fatal message ends the program
}

void refuseUnfinishedSetAside(const std::string& folder, const char* name) {
  const mvIO io(folder);
  const std::string record = io.absolutePath(mvFile::output_set_aside_record);
  // A record still being written (its temporary alone) stands before anything is moved.
  if (!mvPlatform::exists(record) && !mvPlatform::isLink(record)) return;
  const std::string partly = "the results in " + mvFile::output_folder + " are partly moved or cut, and " + name +
                             " would read part of the earlier run";
  // A live hot start holds the folder: the record is that of a run that was stopped.
  logError() << "A hot start was stopped while it set the files of the run before it aside (" +
                    mvFile::output_set_aside_record + " stands): " + partly;
  logError() << "  Nothing was written; run the hot start (murvSolver) again, which finishes setting the earlier run "
                "aside, then run"
             << name << "again";
  logFatal(loc_set_aside);
}

// The folder is held before the set-aside record is checked, so that a live hot start has already
// been refused by the lock and the record can only belong to a run that stopped. Both come before
// openSimulationFolder, so a refused run neither creates folders nor opens the log. A null result
// means the program ends with status.
mvIO* startTool(int argc, char** argv, const Texts& texts, const std::string& logFile, int& status,
                bool reads_results) {
  mvPlatform::setErrorMode();
  status = handleArguments(argc, argv, texts);
  if (status >= 0) return nullptr;
  const std::string folder = argv[1];
  holdFolder(folder, texts.name);
  if (reads_results) refuseUnfinishedSetAside(folder, texts.name);
  mvIO* io = openSimulationFolder(folder, logFile);
  logInfo() << "Version : " << version;
  logInfo() << "Command line:" << std::string(argv[0]) + " " + folder;
  return io;
}

}  // namespace mvProgram
