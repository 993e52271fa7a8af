/*
 * Reads key-value parameter files line by line. open resets the stream, the line count and the
 * record of taken keys, and next skips empty lines and those beginning with '#' or '=' before
 * splitting the rest into pieces with a lower-cased first piece. readKeys drives a whole file
 * through a caller's take function. It counts misformatted lines, unknown keys and refused values,
 * and stops once after the last line when any were found.
 */
#include "common/mvParameterFile.h"

#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"

bool mvParameterFile::open(const std::string& path) {
  // Closing and clearing the state flags lets an object that already reached end of file read a
  // new file from its first line.
  in.close();
  in.clear();
  line_number = 0;
  // Emptied so that keys of an earlier file are not reported as given twice.
  taken.clear();
  mvPlatform::openIn(in, path);
  return in.is_open();
}

bool mvParameterFile::next() {
  while (mvIO::nextLine(in, text)) {
    // Counted before the skip test, so skipped lines still advance the numbers shown in messages.
    ++line_number;
    if (text.empty() || text[0] == '#' || text[0] == '=') continue;
    mvString::splitWhiteSpace(text, parts);
    lower_key = mvString::toLower(parts[0]);
    return true;
  }
  return false;
}

void mvParameterFile::reportLine(const std::string& name) const {
  logError() << "    in line" << line_number << "of" << name << ":" << text;
}

void mvParameterFile::reportMisformatted(const std::string& name) const {
  logError() << "  line" << line_number << "is misformatted:" << text;
  logError() << "    expected 2 elements : 1 parameter name and 1 parameter value";
  // the line number alone does not say which of the study's files holds it
  reportLine(name);
}

void mvParameterFile::reportUnknownKey(UnknownKeyLine form, const std::string& name) const {
  if (form == UnknownKeyLine::atLine)
    logError() << " Unknown parameter at line" << line_number << ":" << keyAsWritten();
  else
    logError() << "  - Line" << line_number << "Unknown parameter:" << keyAsWritten();
  reportLine(name);
}

void mvParameterFile::noteKey(const std::string& name) {
  auto [it, first] = taken.try_emplace(lower_key, line_number, value());
  if (first) return;
  logWarn() << "  parameter '" + keyAsWritten() + "' given twice in" << name << ": line" << it->second.first
            << "(" + it->second.second + ") and line" << line_number
            << "(" + value() + "); the last line is taken:" << value();
  it->second = {line_number, value()};
}

bool mvParameterFile::readKeys(const std::string& path, const Faults& faults,
                               const std::function<Taken(const std::string& key, const std::string& value)>& take) {
  mvParameterFile file;
  if (!file.open(path)) {
    logError() << "  Unable to open:" << faults.name;
    mvIO::reportNotAFile(path);
    logFatal(faults.open_failed);
  }
  // Every fault is reported with its line, and the file is read to its end before the stop: a
  // user mends them all at once.
  std::uint64_t faulty = 0;
  while (file.next()) {
    if (!file.isPair()) {
      file.reportMisformatted(faults.name);
      ++faulty;
      continue;
    }
    switch (take(file.key(), file.value())) {
      case Taken::yes:
        file.noteKey(faults.name);
        break;
      case Taken::unknownKey:
        // A misspelt key would leave its setting silently at its default.
        file.reportUnknownKey(faults.unknown_key, faults.name);
        ++faulty;
        break;
      case Taken::refused:
        file.reportLine(faults.name);
        // Returns at once, so later lines are neither examined nor reported.
        if (faults.refused_value_ends_reading) return true;
        ++faulty;
        break;
    }
  }
  // Two misformatted lines and one unknown key give faulty 3, yet only one final stop.
  if (faulty != 0) {
    logError() << "  Unallowed value(s) in parameter file";
    logFatal(faults.refused);
  }
  return false;
}

bool mvParameterFile::readSwitch(const std::string& text, bool& flag) {
  bool ok = true;
  const std::int32_t v = mvString::tokenToInt(text, ok);
  // A value such as "2", or text the conversion rejects, returns false and leaves flag as it was.
  if (!ok || (v != 0 && v != 1)) return false;
  flag = v == 1;
  return true;
}

bool mvParameterFile::isOneOf(const std::string& value, std::initializer_list<const char*> words) {
  // The comparison is case-sensitive, unlike key lookup, which uses the lower-cased key.
  for (const char* w : words)
    if (value == w) return true;
  return false;
}
