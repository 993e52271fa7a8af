#include "murvSolver/models/ddp/mvDdpPorosityMap.h"

#include <cmath>
#include <fstream>

#include "common/mvIO.h"
#include "common/mvMessage.h"
#include "common/mvPlatform.h"
#include "common/mvString.h"

namespace {

// Source locations handed to the error reporters: loc_read for conversion and value faults,
// loc_line_size for token-count faults.
constexpr const char* unit_path = "src\\murvSolver\\models\\ddp\\mvDdp";
constexpr mvSourceLoc loc_read{unit_path, "readPorosityFile", 283};
constexpr mvSourceLoc loc_line_size{unit_path, "porosityLineSize", 398};

// Logs the reason, then reports the line through mvIO::errorReadingLine; being declared noreturn,
// it relies on that call ending the run, so callers never continue past it.
[[noreturn]] void refuseLine(std::ifstream& in, const std::string& path, const std::string& line, std::uint64_t number,
                             const char* reason) {
  logError() << reason;
  mvIO::errorReadingLine(in, path, line, static_cast<int>(number), loc_read.line, loc_read.function, loc_read.file);
}

// Reads law line `number` into `law`.
void readLaw(std::ifstream& in, const std::string& path, const std::string& line, std::uint64_t number,
             std::vector<std::string>& tokens, std::vector<double>& law, bool echo) {
  law.clear();
  mvIO::stringSplit(line, tokens);
  // A law needs at least its type and its count: a blank or cut line is refused here
  // rather than read past its end.
  if (tokens.size() < 2) {
    logError() << "line " << number << " is misformatted";
    refuseLine(in, path, line, number, "  a porosity law line holds at least a law type and a count");
  }
  bool ok = true;
  // The type token is read as an int before any double conversion so that lawLineFault can choose
  // the expected token count.
  const int type = mvString::tokenToInt(tokens[0], ok);
  if (!ok && echo) refuseLine(in, path, line, number, "line is misformatted: format conversion");
  // A count that does not fit the type is reported with the line-size location rather than the
  // read one.
  if (mvDdpMap::lawLineFault(number, ok ? type : 0, tokens))
    mvIO::errorReadingLine(in, path, line, static_cast<int>(number), loc_line_size.line, loc_line_size.function,
                           loc_line_size.file);
  // Every token, type and count included, is stored as a double, so a law reaches the sink as
  // type, count, then values; a non-numeric or infinite token stops the read.
  for (std::uint64_t k = 0; k < tokens.size(); ++k) {
    ok = true;
    const double value = mvString::tokenToDouble(tokens[k], ok);
    if (echo) logInfo() << "Assigning uniform variable - record, value = " << k << value;
    if (!ok || !std::isfinite(value)) refuseLine(in, path, line, number, "line is misformatted: format conversion");
    law.push_back(value);
  }
  // The numeric check of the whole law is left to mvDdpLevels::lawFault, whose message becomes the
  // refusal reason.
  const char* fault = mvDdpLevels::lawFault(law.data(), law.size());
  if (fault) refuseLine(in, path, line, number, fault);
}

// Line 1 of a porosity file: its uniformity flag, 0 or 1, into `flag`; true (said) when it is
// neither.
bool readUniformity(std::ifstream& in, const std::string& path, std::string& line, std::vector<std::string>& tokens,
                    int& flag) {
  mvIO::nextLine(in, line);
  mvIO::stringSplit(line, tokens);
  if (tokens.size() != 2) {
    logError() << "line " << 1 << " is misformatted: number of arguments = " << tokens.size();
    logError() << "  in line 1 of" << path;
    return true;
  }
  bool ok = true;
  flag = mvString::tokenToInt(tokens[1], ok);
  if (!ok) refuseLine(in, path, line, 1, "line is misformatted: format conversion");
  if (flag != 0 && flag != 1) {
    logError() << "Incorrect value for 'Unif' parameter in porosity file";
    logError() << "  allowed value for parameter 'Unif' : 0 or 1";
    logError() << "  in line 1 of" << path;
    return true;
  }
  logInfo() << "Porosity parameter uniformity = " << flag;
  return false;
}

// A uniform file's law, line 4: every one of the n elements gets it; a kind without elements
// none.
void readUniformLaw(std::ifstream& in, const std::string& path, std::string& line, std::vector<std::string>& tokens,
                    std::uint64_t n, const mvDdpMap::LawSink& each) {
  mvIO::nextLine(in, line);
  std::vector<double> law;
  readLaw(in, path, line, 4, tokens, law, true);
  // The one law is repeated for each element so the sink sees the same sequence as from a
  // per-element file; with n = 0 it is read and checked but never handed on.
  for (std::uint64_t i = 0; i < n; ++i) each(law.data(), law.size());
}

// A law per element, from line 6 on; true (said) when the file holds fewer or more lines.
bool readElementLaws(std::ifstream& in, const std::string& path, std::string& line, std::vector<std::string>& tokens,
                     std::uint64_t n, const mvDdpMap::LawSink& each) {
  mvIO::nextLine(in, line);
  mvIO::nextLine(in, line);
  std::vector<double> law;
  for (std::uint64_t i = 0; i < n; ++i) {
    // Running out before n laws closes the file and returns true; the second count logged is how
    // many laws were read.
    if (in.eof() || !mvIO::nextLine(in, line)) {
      in.close();
      logError() << "Not enough values in file" << path;
      logError() << "Expected/existing number of lines containing porosity parameters:" << n << i;
      return true;
    }
    readLaw(in, path, line, 6 + i, tokens, law, false);
    each(law.data(), law.size());
  }
  return mvIO::refuseExtraElementLines(in, path, n, 5 + n);
}

}  // namespace

namespace mvDdpMap {

std::uint64_t porosityLineSize(std::uint64_t line_number, double law_type, const std::vector<std::string>& tokens) {
  // Same check as lawLineFault, but a mismatch ends in a fatal stop instead of a returned flag.
  if (lawLineFault(line_number, law_type, tokens)) logFatal(loc_line_size);
  return tokens.size();
}

bool lawLineFault(std::uint64_t line_number, double law_type, const std::vector<std::string>& tokens) {
  const std::uint64_t T = tokens.size();
  bool match = false;
  // Types -2, -1 and 0 carry their own count N in token 1: type 0 expects N + 2 tokens, types -2
  // and -1 expect 2N + 2, so type -1 with N = 3 needs 8 tokens. The sums are formed in 64 bits so
  // a large N cannot overflow int.
  if (law_type == -2.0 || law_type == -1.0 || law_type == 0.0) {
    if (T >= 2) {
      bool ok = true;
      const int N = mvString::tokenToInt(tokens[1], ok);
      if (!ok) {
        logError() << "line is misformatted: format conversion";
        return true;
      }
      const std::int64_t expected = law_type == 0.0 ? std::int64_t{N} + 2 : 2 * std::int64_t{N} + 2;
      match = expected == static_cast<std::int64_t>(T);
    }
  } else if (law_type == 1.0) {
    // Types 1, 2 and 3 have fixed lengths of 4, 6 and 7 tokens; any other type never matches and
    // is reported.
    match = T == 4;
  } else if (law_type == 2.0) {
    match = T == 6;
  } else if (law_type == 3.0) {
    match = T == 7;
  }
  if (match) return false;
  // The message counts the parameters after the type token, and reports 0 for an empty token list.
  const std::uint64_t got = T > 0 ? T - 1 : 0;
  logError() << "line " << line_number << " is misformatted";
  if (law_type == 1.0)
    logError() << "  porosity_law_type = 1, uniform case expecting 3 more parameters (2, z_0 and phi), but got " << got
               << ".";
  else if (law_type == 2.0)
    logError() << "  porosity_law_type = 2, linear case expecting 5 more parameters (4, z0, z1, phi0, phi1), but got "
               << got << ".";
  else if (law_type == 3.0)
    logError() << "  porosity_law_type = 3, case expecting 5 more parameters (5, z0, z1, phi0, phi1, phi2), but got "
               << got << ".";
  else
    logError() << "  porosity_law_type = " << law_type << " is not compatible with " << got << "parameters.";
  return true;
}

bool readPorosityFile(const std::string& path, std::uint64_t n, std::vector<std::string>& names,
                      mvDdpLevels::Laws& laws) {
  laws = mvDdpLevels::Laws();
  // Each law appends its values, then pushes the new end of the value array as an offset, one
  // offset per law handed over.
  laws.offset.reserve(n + 1);
  return readPorosityFile(path, n, names, [&laws](const double* law, std::uint64_t size) {
    laws.values.insert(laws.values.end(), law, law + size);
    laws.offset.push_back(laws.values.size());
  });
}

bool readPorosityFile(const std::string& path, std::uint64_t n, std::vector<std::string>& names, const LawSink& each) {
  names.clear();
  std::ifstream in;
  mvPlatform::openIn(in, path);
  if (!in) {
    logError() << "    Unable to open file " << path;
    mvIO::reportNotAFile(path);
    logError() << "    " + mvIO::mapWriter(path);
    return true;
  }
  logInfo() << "Importing porosity parameters from file:" << path;

  std::string line;
  std::vector<std::string> tokens;
  int flag = 0;
  // A bad flag line returns before any names are read, leaving names empty.
  if (readUniformity(in, path, line, tokens, flag)) return true;

  mvIO::nextLine(in, line);
  mvIO::nextLine(in, line);
  mvIO::stringSplit(line, names);
  for (std::uint64_t p = 0; p < names.size(); ++p) logInfo() << "  param number and name = " << p << ", " << names[p];

  if (flag == 1) {
    readUniformLaw(in, path, line, tokens, n, each);
  } else if (readElementLaws(in, path, line, tokens, n, each)) {
    return true;
  }
  in.close();
  logInfo() << "...done.";
  return false;
}

}  // namespace mvDdpMap
