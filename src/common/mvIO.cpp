#include "common/mvIO.h"

#include <cstdlib>

#include "common/mvFile.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"

namespace {

constexpr const char* unit_path = "src\\common\\mvIO";
constexpr mvSourceLoc loc_create_log_folder{unit_path, "createEmptyLogFolder", 96};
constexpr mvSourceLoc loc_create_output_folder{unit_path, "createEmptyOutputFolder", 116};
constexpr mvSourceLoc loc_read_line{unit_path, "readLine", 130};

bool isTokenChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '+';
}

[[noreturn]] void refuseLongLine(const mvPlatform::InputSource& source) {
  logError() << "  Line" << source.lines << "of file" << source.path << "is longer than" << mvIO::line_max_bytes
             << "characters";
  logFatal(loc_read_line);
  std::exit(1);  // not reached: the fatal message ends the program
}

}  // namespace

mvIO::mvIO(const std::string& folder) : folder(folder) {
  const std::string sep = mvString::dirSeparator();
  if (this->folder.empty() || this->folder.back() != sep[0]) this->folder += sep;
}

void mvIO::createEmptyFolders(const std::string& logFile) {
  createEmptyLogFolder(logFile);
  createEmptyOutputFolder(false);
}

// The folder operations run before the console log is open: a failure is reported on the
// console and ends the program, rather than leaving a run without its log.
void mvIO::createEmptyLogFolder(const std::string& logFile) {
  const std::string logDir = folder + mvFile::log_folder;
  if (mvPlatform::exists(logDir)) {
    if (!mvPlatform::isDirectory(logDir)) {
      logError() << "Can't create directory" << logDir << "a file of that name exists";
      logFatal(loc_create_log_folder);
    }
    const std::string logPath = folder + logFile;
    if (mvPlatform::exists(logPath) && !mvPlatform::removeFile(logPath)) {
      logError() << "Can't remove file" << logPath;
      logFatal(loc_create_log_folder);
    }
  } else if (!mvPlatform::createDirectory(logDir)) {
    logError() << "Can't create directory" << logDir;
    logFatal(loc_create_log_folder);
  }
}

namespace {
// The solver removes or moves files in output\ only where output\ is the study's own folder:
// through a link it would empty a folder elsewhere, which may hold anything.
void refuseLinkedOutput(const std::string& outDir, const mvSourceLoc& loc) {
  if (!mvPlatform::isLink(outDir)) return;
  logError() << "The output folder" << outDir
             << "is a link to a folder elsewhere: the solver would remove files there. Nothing was removed; make"
             << mvFile::output_folder << "a folder of the study";
  logFatal(loc);
}
}  // namespace

void mvIO::refuseLinkedOutputFolder(const mvSourceLoc& loc) const {
  refuseLinkedOutput(folder + mvFile::output_folder, loc);
}

void mvIO::createEmptyOutputFolder(bool wipe) {
  const std::string outDir = folder + mvFile::output_folder;
  if (wipe) refuseLinkedOutput(outDir, loc_create_output_folder);
  if (wipe && !mvPlatform::removeAll(outDir)) {
    logError() << "Can't remove directory" << outDir;
    logFatal(loc_create_output_folder);
  }
  if (!mvPlatform::createDirectory(outDir)) {
    logError() << "Can't create directory" << outDir;
    logFatal(loc_create_output_folder);
  }
}

std::string mvIO::readLine(std::ifstream& in) {
  std::string line;
  nextLine(in, line);
  return line;
}

bool mvIO::nextLine(std::ifstream& in, std::string& line) {
  line.clear();
  if (!in.good()) {
    in.setstate(std::ios::failbit);
    return false;
  }
  mvPlatform::InputSource* source = mvPlatform::findInputSource(in);
  if (!source) source = &mvPlatform::addInputSource(in, "", in.tellg() == std::streampos(0) ? 0 : 1);
  ++source->lines;
  std::streambuf* buffer = in.rdbuf();
  constexpr int end = std::char_traits<char>::eof();
  bool taken = false;
  // Characters gather in a small block before they join the line: one append per block. A
  // file that is no text (a device, a binary file) must not grow one line without bound.
  char block[512];
  std::size_t held = 0;
  for (;;) {
    const int c = buffer->sbumpc();
    if (c == end) {
      in.setstate(taken ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
      break;
    }
    taken = true;
    if (c == '\n') break;
    if (c == '\r') {
      if (buffer->sgetc() == '\n') buffer->sbumpc();
      break;
    }
    block[held++] = static_cast<char>(c);
    if (held == sizeof block) {
      if (line.size() + held > line_max_bytes) refuseLongLine(*source);
      line.append(block, held);
      held = 0;
    }
  }
  if (line.size() + held > line_max_bytes) refuseLongLine(*source);
  line.append(block, held);
  // A byte-order mark, as editors of another platform write it, is no part of the first line.
  if (source->lines == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  return taken;
}

std::vector<std::string> mvIO::stringSplit(const std::string& text) {
  std::vector<std::string> tokens;
  stringSplit(text, tokens);
  return tokens;
}

void mvIO::stringSplit(const std::string& text, std::vector<std::string>& tokens) {
  tokens.clear();
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    while (i < n && !isTokenChar(text[i])) ++i;
    if (i == n) break;
    std::size_t start = i;
    while (i < n && isTokenChar(text[i])) ++i;
    tokens.emplace_back(text, start, i - start);
  }
}

void mvIO::errorReadingLine(std::ifstream& in, const std::string& fileName, const std::string& lineText, int lineNumber,
                            int callerLine, const std::string& callerFunction, const std::string& callerFile) {
  in.close();
  logError() << "Can't read file " << fileName << ", line=" << lineNumber << ": " << lineText;
  logFatal(callerFile, callerFunction, callerLine);
  std::exit(1);  // not reached: the fatal message ends the program
}

int mvIO::writeTxtLine(std::ofstream& out, std::string text) {
  out << text;
  out.flush();
  // A write that did not reach the file (a full disk) is no success.
  return out.good() ? 0 : 1;
}

void mvIO::reportNotAFile(const std::string& path) {
  if (const char* kind = mvPlatform::nonRegularKind(path))
    logError() << "  " + path << "is" << kind << "where a regular file is expected: it is not opened";
}
