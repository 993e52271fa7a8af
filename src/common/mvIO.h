#ifndef MV_IO_H
#define MV_IO_H

#include <fstream>
#include <string>
#include <vector>

#include "common/mvMessage.h"

// A program's access to its simulation folder: full paths, folder preparation, the line
// tools of every reader, and the readers and writers of the shared file kinds.
class mvIO {
 public:
  explicit mvIO(const std::string& folder);
  ~mvIO() = default;

  const std::string& getFolder() const { return folder; }
  std::string absolutePath(const std::string& name) const { return folder + name; }

  void createEmptyFolders(const std::string& logFile);
  void createEmptyLogFolder(const std::string& logFile);
  void createEmptyOutputFolder(bool wipe);

  // One line without its carriage returns and line feeds; an empty text at end of file.
  static std::string readLine(std::ifstream& in);
  // Reads the next line into `line`; false at end of file when nothing is left, so that a
  // last line without a line end is read like the others.
  static bool nextLine(std::ifstream& in, std::string& line);
  // Maximal runs of letters, digits and "-_.+".
  static std::vector<std::string> stringSplit(const std::string& text);
  static void stringSplit(const std::string& text, std::vector<std::string>& tokens);
  [[noreturn]] static void errorReadingLine(std::ifstream& in, const std::string& fileName,
                                            const std::string& lineText, int lineNumber, int callerLine,
                                            const std::string& callerFunction, const std::string& callerFile);
  static int writeTxtLine(std::ofstream& out, std::string text);

 private:
  std::string folder;
};

#endif
