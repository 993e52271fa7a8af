#include "common/mvProgram.h"

#include <fstream>
#include <iostream>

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
  return io;
}

}  // namespace mvProgram
