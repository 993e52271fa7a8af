#ifndef MV_MESSAGE_H
#define MV_MESSAGE_H

#include <algorithm>
#include <fstream>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

enum mvMessageType { msgDebug = 0, msgEmpty = 1, msgExit = 2, msgInfo = 3, msgWarn = 4, msgError = 5, msgFatal = 6 };

// Where a fatal (or debug) line says it was raised: the source path from `src` on, the
// function and the line. Each unit keeps its locations in one table of these. KEEP: the paths
// and line numbers the fatal lines have always printed, not those of this tree's files.
struct mvSourceLoc {
  const char* file;
  const char* function;
  int line;
};

// One log line, written to the console error stream and to the console log file at once.
// The prefix is written when the message is built and the line ends when it is destroyed,
// so a message must never be copied: a copy would write a second prefix and a second end.
class mvMessage {
 public:
  mvMessage(mvMessageType type, std::string file, std::string function, int line);
  virtual ~mvMessage();
  mvMessage(const mvMessage&) = delete;
  mvMessage& operator=(const mvMessage&) = delete;

  std::ostream& stream() const {
    endItem();
    return *console;
  }
  static void finalizeLog();

  // Writes `value` and one blank to the console, then the same to the log file. The blank is
  // written with what comes next, so that the cause of a failed file operation can end the
  // item that names the file ("<path>: Read-only file system").
  template <class T>
  void put(const T& value) const {
    endItem();
    *console << value;
    if (outfile) *outfile << value;
    blank_due = true;
    if constexpr (std::is_convertible_v<const T&, std::string>)
      if (names_files) said += std::string(value) + ' ';
  }
  // The whole of a text shown cut short, for the file names it may hold.
  void keepSaid(const std::string& text) const {
    if (names_files) said += text + ' ';
  }
  void putRaw(const char* text) const {
    endItem();
    *console << text;
    if (outfile) *outfile << text;
  }

  static std::ofstream* outfile;
  // Whether console prefixes carry their colour sequences (mvPlatform::consoleColours at start).
  static bool colours;
  static int nb_warn;
  // Set by whoever leaves a line on the console without its end (the solver's progress line on
  // a terminal): the next message ends that line first, so that it starts a line of its own.
  static bool console_line_open;
  // The console log file's name, for the report of a failed write.
  static std::string outfile_name;
  // Whether a line could not be written to the console log file (said once on the console).
  static bool logFailed() { return log_failed; }
  // Says on the console that the log file cannot be written, once.
  static void reportLogFailure();

 private:
  static bool log_failed;
  void endItem() const {
    if (!blank_due) return;
    blank_due = false;
    *console << ' ';
    if (outfile) *outfile << ' ';
  }
  bool fatal;
  // Error and warning lines may name a file whose operation failed: their text is kept.
  bool names_files;
  mutable bool blank_due = false;
  mutable std::string said;
  std::ostream* console;
};

mvMessage logEmpt();
mvMessage logExit();
mvMessage logInfo();
mvMessage logWarn();
mvMessage logError();
mvMessage logFatal(std::string file, std::string function, int line);
mvMessage logFatal(const mvSourceLoc& loc);

template <class T>
const mvMessage& operator<<(const mvMessage& message, const T& value) {
  message.put(value);
  return message;
}

// Texts are written up to their first NUL character. A line echoed from a file that is no
// text may be megabytes long: only its start is shown.
inline const mvMessage& operator<<(const mvMessage& message, const std::string& value) {
  constexpr std::size_t shown = 300;
  if (std::min(value.find('\0'), value.size()) <= shown) message.put(value.c_str());
  else {
    message.put(value.substr(0, shown) + "[...]");
    message.keepSaid(value);
  }
  return message;
}

template <class T>
const mvMessage& operator<<(const mvMessage& message, const std::vector<T>& values) {
  message.putRaw("[ ");
  for (const T& v : values) message.put(v);
  message.putRaw("]");
  return message;
}

#endif
