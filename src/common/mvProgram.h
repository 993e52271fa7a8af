#ifndef MV_PROGRAM_H
#define MV_PROGRAM_H

#include <string>

#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"

// The start-up that every program shares before its own steps.
namespace mvProgram {

// The suite's version, answered by -v and logged by every program.
inline const std::string version = MURV_VERSION;

// The lines of the options -h and -v in a program's usage and in its help.
struct OptionLines {
  const char* usage_help;
  const char* usage_version;
  const char* help_help;
  const char* help_version;
};

// The two wordings of the option lines: "-h or --help : ..." (converter, mapper, zone) and
// "-h or --help to ..." (post-processing; the solver words its usage's -v line its own way).
inline constexpr OptionLines colon_options{"    -h or --help : displays the help menu",
                                           "    -v or --version : show the version of the program",
                                           "    -h or --help : show this message",
                                           "    -v or --version : show the version of the program"};
inline constexpr OptionLines to_options{"    -h or --help to show this message",
                                        "    -v or --version to show the version of the program",
                                        "    -h or --help to show this message",
                                        "    -v or --version to show the version of the program"};

// What a program says of itself, in the words each has always used (KEEP: their differences
// and slips, which users and scripts match). Every program lays them out alike:
//   usage, on the error stream after a wrong argument count:
//     name usage_count <count received> usage_count_end
//     "  The parameter can be:"
//     "    the path of the simulation folder (containing " usage_folder ")"
//     the usage lines of `options`
//   help (-h):
//     "", "DESCRIPTION :", description, "", parameters_title,
//     "  " name " should receive exactly 1 parameter", can_be,
//     "    the path of the simulation folder (containing " help_folder ")",
//     the help lines of `options`, "", "CREATED FILES :", then printCreatedFiles.
struct Texts {
  const char* name;
  const char* usage_count;
  const char* usage_count_end;
  const char* usage_folder;
  const char* description;  // its lines with their indent
  const char* parameters_title;
  const char* can_be;
  const char* help_folder;
  const OptionLines* options;
  void (*printCreatedFiles)();
};

// Answers the one argument: the usage on a wrong count (status 1), help and version (status 0),
// a folder that does not exist or is not a folder (status 1). Returns -1 when argv[1] is a
// folder to run on.
int handleArguments(int argc, char** argv, const Texts& texts);

// The start of a tool program: the platform's error mode, the argument (handleArguments), the
// folder held (holdFolder) and opened with its console log (openSimulationFolder), then the
// version and the command line logged. Null when the program ends here, with `status`. A tool
// that `reads_results` is refused while a hot start's setting aside stands unfinished
// (refuseUnfinishedSetAside).
mvIO* startTool(int argc, char** argv, const Texts& texts, const std::string& logFile, int& status,
                bool reads_results = false);

// Holds `folder` for the program `name` (one of the five) until it ends, before anything of the
// folder is touched: every program holds the folder it runs on, and one whose files meet those
// of a program holding it (one writes what the other reads or writes: the geometry, the maps of
// input\, the results of output\) is stopped, exit code 1, on the console alone, naming that
// program and its process. A program that was killed holds nothing. The lock file left by a
// killed run of the same program is taken over (takenOver, its process).
mvPlatform::RunLock holdFolder(const std::string& folder, const char* name);

// Stops the program `name` (exit code 1, on the console alone: nothing of the folder is touched)
// while the record of a hot start's setting aside (mvFile::output_set_aside_record) stands: a run
// stopped while it moved the earlier run's files into their folder and cut the files it continues
// leaves output\ partly set aside, which only the next hot start finishes.
void refuseUnfinishedSetAside(const std::string& folder, const char* name);

// The access to the folder, with log\ and output\ prepared and the program's console log file
// open as the message log.
mvIO* openSimulationFolder(const std::string& folder, const std::string& logFile);

// The sets of maps (mvTempFileSet's record) that a run of murvZone or murvPorosityMapper left
// unfinished, stopped while it wrote or renamed them: finished at the start of the tool `name`
// (undone or completed), with a warning naming the maps. A set is completed only from the
// temporaries its record names: a record that cannot be read, or a set that cannot be completed,
// stops the program, naming the program that must write the set again; that program itself
// goes on with a warning, its own set written whole again replacing the record. The solver
// instead refuses to start while one stands, naming the program to run again.
void finishInterruptedMapSets(const mvIO& io, const char* name);
void refuseInterruptedMapSets(const mvIO& io, const mvSourceLoc& loc);

// Runs a program's steps (`steps`, its main): a shortage of memory anywhere in them ends the
// program with an error naming it, its step and the memory it asked for, and exit code 1,
// rather than an abort.
int run(const char* program, int (*steps)(int, char**), int argc, char** argv);
// The step a program is in, as the report of a shortage names it ("while building the mesh").
void setPhase(const char* phase);

// Closes the console log at the end of a complete run: the exit status, 1 when the log could
// not be written whole (said on the console).
int closeLog();

}  // namespace mvProgram

#endif
