#include "common/mvMessage.h"

#include <cstdlib>
#include <iostream>

#include "common/mvPlatform.h"

std::ofstream* mvMessage::outfile = nullptr;
bool mvMessage::colours = mvPlatform::consoleColours();
int mvMessage::nb_warn = 0;
bool mvMessage::console_line_open = false;
std::string mvMessage::outfile_name;
bool mvMessage::log_failed = false;

namespace {

struct LevelFormat {
  const char* label;  // null: no coloured console prefix
  const char* colour;
  const char* attribute;
  bool blank_after;
  const char* plain_console;  // console prefix of a level without colour
  const char* log_prefix;
};

const LevelFormat formats[] = {
    {"[Debug]", "208", "1", true, nullptr, "[Debug] "}, {nullptr, nullptr, nullptr, false, "", "       "},
    {"[EXIT]", "10", "1", false, nullptr, "[EXIT] "},   {nullptr, nullptr, nullptr, false, "[Info] ", "[Info] "},
    {"[Warn]", "208", "1", true, nullptr, "[Warn] "},   {"[Err.]", "196", "1", true, nullptr, "[Err.] "},
    {"[Fat.]", "13", "1;4", true, nullptr, "[Fat.] "},
};

std::string location(const std::string& file, const std::string& function, int line) {
  std::string piece = file;
  std::size_t first = file.find("src");
  if (first != std::string::npos) {
    std::size_t start = first + 3;
    std::size_t second = file.find("src", start);
    piece = file.substr(start, second == std::string::npos ? std::string::npos : second - start);
  }
  return "src" + piece + " " + function + " " + std::to_string(line);
}

// The console prefix of a level with a label: coloured on a terminal, the label alone (and its
// blank) where the console goes to a file or a pipe or colours are turned off.
std::string labelPrefix(const LevelFormat& f) {
  std::string prefix;
  if (mvMessage::colours)
    prefix = std::string("\x1b[38;5;") + f.colour + "m\x1b[" + f.attribute + "m" + f.label + "\x1b[25m\x1b[0m";
  else
    prefix = f.label;
  if (f.blank_after) prefix += ' ';
  return prefix;
}

}  // namespace

mvMessage::mvMessage(mvMessageType type, std::string file, std::string function, int line)
    : fatal(type == msgFatal), names_files(type == msgError || type == msgWarn), console(&std::cerr) {
  const LevelFormat& f = formats[static_cast<int>(type)];
  std::string console_prefix = f.label ? labelPrefix(f) : f.plain_console;
  std::string log_prefix = f.log_prefix;
  if (type == msgDebug || type == msgFatal) {
    std::string loc = location(file, function, line);
    console_prefix += loc;
    log_prefix += loc;
  }
  if (type == msgWarn) ++nb_warn;
  if (console_line_open) {
    console_line_open = false;
    *console << '\n';
  }
  *console << console_prefix;
  if (outfile) *outfile << log_prefix;
}

mvMessage::~mvMessage() {
  // A line that names a file whose operation failed ends with the system's cause.
  const std::string cause = names_files ? mvPlatform::takeFailureCause(said) : std::string();
  if (!cause.empty()) {
    *console << ": " << cause;
    if (outfile) *outfile << ": " << cause;
    blank_due = true;
  }
  endItem();
  *console << '\n' << std::flush;
  if (outfile && outfile->is_open()) {
    *outfile << '\n' << std::flush;
    if (outfile->fail()) reportLogFailure();
  }
  if (!fatal) return;
  // KEEP: "occured", as users and scripts match the line
  std::cerr << "Fatal error occured. Quitting." << std::endl;
  std::exit(1);
}

void mvMessage::finalizeLog() {
  if (!outfile || !outfile->is_open()) return;
  outfile->close();
  if (outfile->fail()) reportLogFailure();
}

// A full disk or a removed log folder must not leave a cut log that looks complete: the user
// hears of it on the console, and a run that would end with success ends with exit code 1.
void mvMessage::reportLogFailure() {
  if (log_failed) return;
  log_failed = true;
  const LevelFormat& f = formats[msgError];
  std::cerr << labelPrefix(f) << "The console log file " << outfile_name
            << " cannot be written: the log is incomplete from here on, the console shows every line\n"
            << std::flush;
}

mvMessage logEmpt() { return mvMessage(msgEmpty, "", "", -1); }
mvMessage logExit() { return mvMessage(msgExit, "", "", -1); }
mvMessage logInfo() { return mvMessage(msgInfo, "", "", -1); }
mvMessage logWarn() { return mvMessage(msgWarn, "", "", -1); }
mvMessage logError() { return mvMessage(msgError, "", "", -1); }
mvMessage logFatal(std::string file, std::string function, int line) {
  return mvMessage(msgFatal, std::move(file), std::move(function), line);
}
mvMessage logFatal(const mvSourceLoc& loc) { return mvMessage(msgFatal, loc.file, loc.function, loc.line); }
