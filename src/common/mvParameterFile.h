#ifndef MV_PARAMETER_FILE_H
#define MV_PARAMETER_FILE_H

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

// The reader of every key-value parameter file of the suite (input.solv, input.conv,
// input.postproc, input.pmap): lines are numbered from 1, every line counted; an empty line and
// a line whose first character is '#' or '=' are skipped; every other line is split at runs of
// white space (a line that begins with white space gives an empty first piece). What a line
// means, and what a line that is not exactly a key and a value means, is the caller's.
class mvParameterFile {
 public:
  // False when the file (a full path) cannot be opened.
  bool open(const std::string& path);
  // Moves to the next line to examine; false at the end of the file.
  bool next();
  void close() { in.close(); }

  std::uint64_t lineNumber() const { return line_number; }
  const std::string& line() const { return text; }
  const std::vector<std::string>& pieces() const { return parts; }
  // Exactly two pieces: a key and a value.
  bool isPair() const { return parts.size() == 2; }
  // The first piece in lower case (keys are compared so) and as written (for messages).
  const std::string& key() const { return lower_key; }
  const std::string& keyAsWritten() const { return parts[0]; }
  // The second piece as written.
  const std::string& value() const { return parts[1]; }

  // The report of a line that is not a key and a value, as the tool programs give it:
  // "  line" n "is misformatted:" line, then what was expected, then where (reportLine).
  void reportMisformatted(const std::string& name) const;
  // Where a refused value stands: "    in line" n "of" the file's name as shown ":" the line.
  void reportLine(const std::string& name) const;

  // For the setters: a switch is the integer 0 or 1, through the integer conversion (so "1.5"
  // is refused there, with its own lines); false on any other value, the flag then unchanged.
  static bool readSwitch(const std::string& text, bool& flag);
  // The value is one of the words, compared exactly.
  static bool isOneOf(const std::string& value, std::initializer_list<const char*> words);

 private:
  std::ifstream in;
  std::string text;
  std::vector<std::string> parts;
  std::string lower_key;
  std::uint64_t line_number = 0;
};

#endif
