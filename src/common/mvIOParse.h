#ifndef MV_IO_PARSE_H
#define MV_IO_PARSE_H

// Allocation-free line tools shared by the readers and writers of mvIO: tokens are kept as
// spans into the line, numbers are converted and formatted without building strings.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "common/mvString.h"

namespace mvIOParse {

struct Span {
  const char* p;
  std::size_t n;
  std::string str() const { return std::string(p, n); }
};

inline bool isTokenChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '+';
}

// The tokens of mvIO::stringSplit: maximal runs of letters, digits and "-_.+".
inline void splitTokens(const std::string& text, std::vector<Span>& tokens) {
  tokens.clear();
  const char* s = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    while (i < n && !isTokenChar(s[i])) ++i;
    if (i == n) break;
    const std::size_t start = i;
    while (i < n && isTokenChar(s[i])) ++i;
    tokens.push_back(Span{s + start, i - start});
  }
}

// The fields of a trimmed line split at runs of white space, as
// splitStr(trim(text), regexWhiteSpace()) gives them: an empty or blank line is one empty field.
inline void splitTrimmedWhiteSpace(const std::string& text, std::vector<Span>& fields) {
  fields.clear();
  const char* s = text.data();
  std::size_t b = 0, e = text.size();
  while (b < e && mvString::isWhiteSpace(s[b])) ++b;
  while (e > b && mvString::isWhiteSpace(s[e - 1])) --e;
  if (b == e) {
    fields.push_back(Span{s + b, 0});
    return;
  }
  std::size_t i = b;
  while (i < e) {
    const std::size_t start = i;
    while (i < e && !mvString::isWhiteSpace(s[i])) ++i;
    fields.push_back(Span{s + start, i - start});
    while (i < e && mvString::isWhiteSpace(s[i])) ++i;
  }
}

// mvString::tokenToDouble on a token, without building a string: it refuses what is not wholly
// a number.
inline double toDouble(const Span& token, bool& ok) { return mvString::tokenToDouble({token.p, token.n}, ok); }

// "%.*e" of value at out (room for precision + 16 characters); returns the end.
inline char* writeScientific(char* out, double value, int precision) {
  auto res = std::to_chars(out, out + precision + 16, value, std::chars_format::scientific, precision);
  return res.ptr;
}

}  // namespace mvIOParse

#endif
