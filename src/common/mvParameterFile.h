#ifndef MV_PARAMETER_FILE_H
#define MV_PARAMETER_FILE_H

#include <cstdint>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "common/mvKeyTable.h"
#include "common/mvMessage.h"

// The reader of every key-value parameter file of the suite (input.solv, input.conv,
// input.postproc, input.pmap): lines are numbered from 1, every line counted; an empty line and
// a line whose first character is '#' or '=' are skipped; every other line is split at runs of
// white space (a line that begins with white space gives an empty first piece). What a line
// means is the caller's; readKeys is the whole reading of a tool program's file.
class mvParameterFile {
 public:
  // The two forms of the line that names an unknown key, as each program has always written it:
  // " Unknown parameter at line" n ":" key, or "  - Line" n "Unknown parameter:" key.
  enum class UnknownKeyLine { atLine, dashLine };

  // How a tool program answers the faults of its parameter file.
  struct Faults {
    const std::string& name;     // the file as messages show it (primary_files\input.conv)
    mvSourceLoc open_failed;     // the stop of a file that cannot be opened
    mvSourceLoc refused;         // the stop after the whole file when any line was refused
    UnknownKeyLine unknown_key;  // the form of the unknown-key line
    // A refused value ends the reading at once (the reader then returns true, and the program
    // stops with its own lines) rather than after the whole file.
    bool refused_value_ends_reading;
  };

  // What became of a line's key and value.
  enum class Taken { yes, refused, unknownKey };

  // The reading of a tool program's parameter file (a full path): every key-value line is
  // handed to the setter of its key in `keys`. A file that cannot be opened stops at once.
  // Every misformatted line, unknown key and refused value is reported with its line, and a
  // file with any of them stops after its last line. Returns true only when a refused value
  // ended the reading (`refused_value_ends_reading`).
  template <class Owner>
  static bool readKeys(const std::string& path, const Faults& faults, const mvKeyTable<mvKeySetter<Owner>>& keys,
                       Owner& owner) {
    return readKeys(path, faults, [&keys, &owner](const std::string& key, const std::string& value) {
      const mvKeySetter<Owner>* row = keys.find(key);
      if (!row) return Taken::unknownKey;
      return (owner.*row->set)(value) ? Taken::refused : Taken::yes;
    });
  }
  static bool readKeys(const std::string& path, const Faults& faults,
                       const std::function<Taken(const std::string& key, const std::string& value)>& take);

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
  // The line's key is none of the program's: its line in the given form, then reportLine.
  void reportUnknownKey(UnknownKeyLine form, const std::string& name) const;
  // The line's key is one of the program's and its value is taken. A key given again takes its
  // last line, as always; the warning names both lines and the value kept, since the earlier
  // line would otherwise be overridden without a word. (A refused value stops the run anyway.)
  void noteKey(const std::string& name);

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
  // The line and value of each key taken so far, by its lower-case key.
  std::map<std::string, std::pair<std::uint64_t, std::string>> taken;
};

#endif
