#ifndef MV_PROGRAM_H
#define MV_PROGRAM_H

#include <string>

#include "common/mvIO.h"

// The start-up that every program shares before its own steps.
namespace mvProgram {

// The suite's version, answered by -v and logged by every program.
inline const std::string version = "4.1.1";

// Answers the one argument: the usage on a wrong count (status 1), help and version (status 0),
// a folder that does not exist or is not a folder (status 1). Returns -1 when argv[1] is a
// folder to run on.
int handleArguments(int argc, char** argv, const std::string& version, void (*printUsage)(int argc),
                    void (*printHelp)());

// The access to the folder, with log\ and output\ prepared and the program's console log file
// open as the message log.
mvIO* openSimulationFolder(const std::string& folder, const std::string& logFile);

// Closes the console log at the end of a complete run: the exit status, 1 when the log could
// not be written whole (said on the console).
int closeLog();

// The tools' first log lines: the version, then the command line.
void logVersionAndCommandLine(const char* program, const std::string& folder);

// The converter's usage and help texts; the porosity mapper answers with the same texts.
void printConverterUsage(int argc);
void printConverterHelp();

}  // namespace mvProgram

#endif
