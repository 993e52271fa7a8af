#include "common/mvProgram.h"

#include <fstream>
#include <iostream>

#include "common/mvFile.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"

namespace mvProgram {

int handleArguments(int argc, char** argv, const std::string& version, void (*printUsage)(int argc),
                    void (*printHelp)()) {
  if (argc != 2) {
    printUsage(argc);
    return 1;
  }
  const std::string arg = argv[1];
  if (arg == "-h" || arg == "--help") {
    printHelp();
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

int closeLog() {
  mvMessage::finalizeLog();
  return mvMessage::logFailed() ? 1 : 0;
}

void logVersionAndCommandLine(const char* program, const std::string& folder) {
  logInfo() << "Version : " << version;
  logInfo() << "Command line:" << std::string(program) + " " + folder;
}

void printConverterUsage(int argc) {
  std::cerr << "murvConverter should receive 1 parameter"
            << " and received " << (argc - 1) << std::endl;
  std::cerr << "  The parameter can be:" << std::endl;
  std::cerr << "    the path of the simulation folder (containing the 'primary_files' folder)" << std::endl;
  std::cerr << "    -h or --help : displays the help menu" << std::endl;
  std::cerr << "    -v or --version : show the version of the program" << std::endl;
}

void printConverterHelp() {
  std::cout << std::endl;
  std::cout << "DESCRIPTION :" << std::endl;
  std::cout << "  murvConverter processes the mesh so as to derive all the necessary numerical parameters prior to "
               "the computations"
            << std::endl;
  std::cout << std::endl;
  std::cout << "PARAMETER :" << std::endl;
  std::cout << "  murvConverter should receive exactly 1 parameter" << std::endl;
  std::cout << "  The parameter can be::" << std::endl;
  std::cout << "    the path of the simulation folder (containing the 'primary_files' folder)" << std::endl;
  std::cout << "    -h or --help : show this message" << std::endl;
  std::cout << "    -v or --version : show the version of the program" << std::endl;
  std::cout << std::endl;
  std::cout << "CREATED FILES :" << std::endl;
  std::cout << "  " << mvFile::input_geo_file << std::endl;
}

}  // namespace mvProgram
