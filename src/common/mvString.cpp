/*
 * Text helpers for the programs: splitting, trimming, lower-casing, number formatting and number
 * parsing. Parsing comes in two kinds. The string-to forms read the number at the start of a text
 * and ignore what follows, trying std::from_chars first and falling back to strtod or strtold. The
 * token-to forms require the whole token to be the number. Both kinds clear `ok` and return 0 on
 * failure: the string-to forms log two lines through reportConversion, while the token-to forms
 * log one line through refuseToken or refuseDecimalComma.
 */
#include "common/mvString.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>

#include "common/mvMessage.h"

namespace {

// Locations reported by this unit's error and fatal lines.
constexpr const char* unit_path = "src\\common\\mvString";
constexpr int line_number_to_str = 171;
constexpr int line_string_to_double = 196;
constexpr int line_string_to_long_double = 213;
constexpr int line_string_to_int = 232;
constexpr int line_string_to_uint = 251;

// The two lines of a failed conversion: what failed, then where.
void reportConversion(const char* kind, const char* reason, const char* function, int line) {
  // The first line pairs a what() prefix with the standard function name (for example "stod"); the
  // second pairs this unit's path with the function name and its constant.
  logError() << kind << reason;
  logError() << unit_path << function << line;
}

// splitStr treats any expression containing one of these characters as a regex; an expression free
// of them, such as "," or ";", is split literally without building a std::regex.
bool isMetaChar(char c) {
  switch (c) {
    case '\\':
    case '^':
    case '$':
    case '.':
    case '|':
    case '?':
    case '*':
    case '+':
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
      return true;
    default:
      return false;
  }
}

// Pieces between the occurrences of a literal separator, with the rules of splitStr.
void splitLiteral(const std::string& text, const std::string& sep, std::vector<std::string>& pieces) {
  pieces.clear();
  std::size_t start = 0;
  while (true) {
    std::size_t pos = text.find(sep, start);
    if (pos == std::string::npos) break;
    pieces.emplace_back(text, start, pos - start);
    start = pos + sep.size();
  }
  // The remainder becomes the last piece only when it is non-empty, so "a,,b" gives a, "", b,
  // while "a," gives just a. An empty text or one without the separator gives one piece, the text
  // itself, which matches the regex branch of splitStr.
  if (pieces.empty() || start < text.size()) pieces.emplace_back(text, start);
}

// Returns the index of the first character that is not white space, or the text's size when there
// is none.
std::size_t skipWhiteSpace(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && mvString::isWhiteSpace(text[i])) ++i;
  return i;
}

// Magnitude of the decimal integer at text[i..]; false when there is no digit. The magnitude
// saturates above 2^32 so that the callers' range checks see it as too large.
bool parseIntegerMagnitude(const std::string& text, std::size_t i, bool& negative, std::uint64_t& magnitude) {
  // Only one sign is taken, so "+-5" has no digits and is refused. Digits stop at the first
  // non-digit, and the rest of the text is not looked at.
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  magnitude = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    digits = true;
    // Once the magnitude passes 2^33 it stops growing but stays far above any caller's limit:
    // "99999999999" stops at 9999999999, which is still above 4294967295.
    if (magnitude <= (std::uint64_t{1} << 33)) magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  return digits;
}

}  // namespace

std::string mvString::toLower(const std::string& text) {
  // Only ASCII A to Z are changed; every other byte is copied as it is.
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool mvString::contains(const std::vector<std::string>& list, const std::string& text) {
  return indexOf(list, text) >= 0;
}

int mvString::indexOf(const std::vector<std::string>& list, const std::string& text) {
  // Returns the first exact match, or -1 when there is none; contains is true exactly when this is
  // not -1.
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == text) return static_cast<int>(i);
  return -1;
}

void mvString::splitWhiteSpace(const std::string& text, std::vector<std::string>& pieces) {
  pieces.clear();
  const std::size_t n = text.size();
  std::size_t i = 0;
  // The stretch before the first run is always a piece, even when empty.
  std::size_t start = 0;
  while (i < n && !isWhiteSpace(text[i])) ++i;
  pieces.emplace_back(text, start, i - start);
  // Trace of "  a b  ": the first stretch is empty, then a and b follow, and the trailing run adds
  // nothing, giving "", a, b. An empty text gives one empty piece, as the regex split would.
  while (i < n) {
    while (i < n && isWhiteSpace(text[i])) ++i;
    if (i == n) break;  // a trailing run gives no empty piece
    start = i;
    while (i < n && !isWhiteSpace(text[i])) ++i;
    pieces.emplace_back(text, start, i - start);
  }
}

std::vector<std::string> mvString::splitStr(const std::string& text, const std::string& expression) {
  std::vector<std::string> pieces;
  // This exact expression takes the hand-written splitter; it would not count as literal anyway,
  // since it holds '\\' and '+'.
  if (expression == "\\s+") {
    splitWhiteSpace(text, pieces);
    return pieces;
  }
  bool literal = !expression.empty();
  for (char c : expression) literal = literal && !isMetaChar(c);
  if (literal) {
    splitLiteral(text, expression, pieces);
    return pieces;
  }
  // An invalid expression makes the std::regex constructor throw std::regex_error; the regex is
  // built again on every call.
  const std::regex re(expression, std::regex::ECMAScript);
  auto it = std::sregex_iterator(text.begin(), text.end(), re);
  const auto end = std::sregex_iterator();
  if (it == end) {
    pieces.push_back(text);
    return pieces;
  }
  std::size_t after_last = 0;
  for (; it != end; ++it) {
    // Each prefix runs from the end of the previous match, so two adjacent matches yield an empty
    // piece between them.
    pieces.push_back(it->prefix().str());
    after_last = static_cast<std::size_t>(it->position(0) + it->length(0));
  }
  if (after_last < text.size()) pieces.push_back(text.substr(after_last));
  return pieces;
}

std::vector<std::string> mvString::splitStrOnce(const std::string& text, const std::string& expression,
                                                std::uint64_t n) {
  std::vector<std::string> pieces = splitStr(text, expression);
  std::vector<std::string> result(2);
  // The result always has two strings, and the separators are dropped. Splitting "a b c" at white
  // space gives the pieces a, b, c, so n = 1 gives "a" and "bc". With n = 0 the first string is
  // empty; with n at least the piece count the second is empty.
  for (std::size_t i = 0; i < pieces.size(); ++i) result[i < n ? 0 : 1] += pieces[i];
  return result;
}

std::string mvString::ltrim(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && isWhiteSpace(text[i])) ++i;
  return text.substr(i);
}

std::string mvString::rtrim(const std::string& text) {
  std::size_t n = text.size();
  while (n > 0 && isWhiteSpace(text[n - 1])) --n;
  return text.substr(0, n);
}

// A text that is all white space becomes empty.
std::string mvString::trim(const std::string& text) { return ltrim(rtrim(text)); }

std::string mvString::timeText(double seconds) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::general, 6);
  double back = 0.0;
  std::from_chars(buf, res.ptr, back);
  // For example, 3600 prints as "3600" and reads back equal, so it is returned. 1000031 prints as
  // "1.00003e+06", which reads back as 1000030, so the code goes on to the longer form.
  if (back == seconds) return std::string(buf, res.ptr);
  // The value to the series' eleven significant digits, then its shortest text ("999910800", not
  // "9.999108e+08"). A nan comes here too and stays "nan".
  res = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::scientific, 10);
  double series = seconds;
  std::from_chars(buf, res.ptr, series);
  // Continuing the example: the scientific text "1.0000310000e+06" reads back as 1000031, whose
  // shortest text is "1000031".
  res = std::to_chars(buf, buf + sizeof buf, series);
  return std::string(buf, res.ptr);
}

std::string mvString::numberToStr(double value, char format, int precision) {
  std::chars_format fmt;
  switch (format) {
    case 'f':
      fmt = std::chars_format::fixed;
      break;
    case 'e':
      fmt = std::chars_format::scientific;
      break;
    case 'g':
      fmt = std::chars_format::general;
      break;
    default:
      logError() << "format unknown: " << format;
      logFatal(unit_path, "numberToStr", line_number_to_str);
      // An unknown letter logs an error line and a fatal line; the function then returns an empty
      // string.
      return std::string();
  }
  if (precision < 0) precision = 6;  // as printf treats a negative precision
  std::array<char, 512> buf;
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, fmt, precision);
  // std::to_chars fails when the 512-character buffer cannot hold the text, for example 'f' with a
  // precision of 600.
  if (res.ec == std::errc()) return std::string(buf.data(), res.ptr);
  // Very long fixed texts (huge values or precisions) take the slow road.
  const char conversion[] = {'%', '.', '*', format, '\0'};
  int len = std::snprintf(nullptr, 0, conversion, precision, value);
  std::string out(static_cast<std::size_t>(len) + 1, '\0');
  std::snprintf(out.data(), out.size(), conversion, precision, value);
  out.resize(static_cast<std::size_t>(len));
  return out;
}

double mvString::stringToDouble(const std::string& text, bool& ok) {
  std::size_t i = skipWhiteSpace(text);
  const char* begin = text.c_str() + i;
  const char* end = text.c_str() + text.size();
  bool negative = false;
  const char* p = begin;
  // The sign is taken by hand because std::from_chars accepts no '+'. A second sign ("--1") or a
  // hex prefix skips the fast path and goes to strtod.
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  bool hex = p + 1 < end && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
  // An empty or all-white text also goes to strtod, which reads nothing and is reported as
  // invalid.
  if (p < end && *p != '+' && *p != '-' && !hex) {
    double value = 0.0;
    auto res = std::from_chars(p, end, value, std::chars_format::general);
    // Text after the number is ignored, so "7.5xyz" gives 7.5. A result_out_of_range from
    // std::from_chars falls through to strtod, which decides between underflow and overflow.
    if (res.ec == std::errc()) return negative ? -value : value;
    if (res.ec == std::errc::invalid_argument) {
      reportConversion("std::invalid_argument::what(): ", "stod", "stringToDouble", line_string_to_double);
      ok = false;
      return 0.0;
    }
  }
  // Hexadecimal texts, and numbers at the ends of the range, follow strtod to the letter.
  errno = 0;
  char* stop = nullptr;
  double value = std::strtod(begin, &stop);
  if (stop == begin) {
    reportConversion("std::invalid_argument::what(): ", "stod", "stringToDouble", line_string_to_double);
    ok = false;
    return 0.0;
  }
  // Only an overflow to infinity is refused; an underflow keeps strtod's small or zero value with
  // `ok` untouched.
  if (errno == ERANGE && std::isinf(value)) {
    reportConversion("std::out_of_range::what(): ", "stod", "stringToDouble", line_string_to_double);
    ok = false;
    return 0.0;
  }
  return value;
}

long double mvString::stringToLongDouble(const std::string& text, bool& ok) {
  const char* begin = text.c_str();
  errno = 0;
  char* stop = nullptr;
  // strtold skips leading white space itself, so no skipping is done here.
  long double value = std::strtold(begin, &stop);
  if (stop == begin) {
    reportConversion("std::invalid_argument::what(): ", "stold", "stringToLongDouble", line_string_to_long_double);
    ok = false;
    return 0.0L;
  }
  if (errno == ERANGE && std::isinf(value)) {
    reportConversion("std::out_of_range::what(): ", "stold", "stringToLongDouble", line_string_to_long_double);
    ok = false;
    return 0.0L;
  }
  return value;
}

std::int32_t mvString::stringToInt(const std::string& text, bool& ok) {
  bool negative;
  std::uint64_t magnitude;
  if (!parseIntegerMagnitude(text, skipWhiteSpace(text), negative, magnitude)) {
    reportConversion("std::invalid_argument::what(): ", "stoi", "stringToInt", line_string_to_int);
    ok = false;
    return 0;
  }
  // The limits differ by sign: "-2147483648" passes, while "2147483648" is refused as out of
  // range.
  const std::uint64_t limit = negative ? 2147483648ULL : 2147483647ULL;
  if (magnitude > limit) {
    reportConversion("std::out_of_range::what(): ", "stoi", "stringToInt", line_string_to_int);
    ok = false;
    return 0;
  }
  // The value is negated in 64 bits so that 2^31 can be negated before narrowing.
  std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(value);
}

std::uint32_t mvString::stringToUInt(const std::string& text, bool& ok) {
  bool negative;
  std::uint64_t magnitude;
  if (!parseIntegerMagnitude(text, skipWhiteSpace(text), negative, magnitude)) {
    reportConversion("std::invalid_argument::what(): ", "stoul", "stringToUInt", line_string_to_uint);
    ok = false;
    return 0;
  }
  if (magnitude > 4294967295ULL) {
    reportConversion("std::out_of_range::what(): ", "stoul", "stringToUInt", line_string_to_uint);
    ok = false;
    return 0;
  }
  // A leading minus negates in 32-bit unsigned arithmetic, as strtoul does in its own width.
  std::uint32_t value = static_cast<std::uint32_t>(magnitude);
  // Example: "-1" has magnitude 1 and returns 4294967295.
  return negative ? static_cast<std::uint32_t>(0u - value) : value;
}

bool mvString::hasDecimalComma(const char* text, std::size_t length) {
  const char* p = text;
  const char* end = text + length;
  auto digit = [&](const char* q) { return q < end && *q >= '0' && *q <= '9'; };
  while (p < end && isWhiteSpace(*p)) ++p;
  if (p < end && (*p == '+' || *p == '-')) ++p;
  const char* start = p;
  while (digit(p)) ++p;
  if (p < end && *p == '.') {
    ++p;
    while (digit(p)) ++p;
  }
  // A mantissa needs at least one digit: "" and "." return false, while ".5" goes on.
  if (p == start || (p == start + 1 && *start == '.')) return false;
  // An exponent is consumed only when a digit follows its optional sign; in "1e,5" the check
  // therefore meets 'e', not ',', and returns false.
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q < end && (*q == '+' || *q == '-')) ++q;
    if (digit(q)) {
      p = q;
      while (digit(p)) ++p;
    }
  }
  // A comma must be followed directly by a digit: "1,5" and "1.5,2" are true, while "1, 5" is
  // false.
  return p < end && *p == ',' && digit(p + 1);
}

void mvString::refuseDecimalComma(const char* text, std::size_t length, bool& ok) {
  // `ok` is only ever cleared here, never set.
  if (!hasDecimalComma(text, length)) return;
  logError() << "  decimal comma in the number" << std::string(text, length) << "(write a decimal point)";
  ok = false;
}

// The token without the white space around it.
namespace {

// An empty or all-white text leaves begin equal to end.
void tokenBounds(std::string_view text, const char*& begin, const char*& end) {
  begin = text.data();
  end = text.data() + text.size();
  while (begin < end && mvString::isWhiteSpace(*begin)) ++begin;
  while (end > begin && mvString::isWhiteSpace(end[-1])) --end;
}

// A value of a file that is not wholly a number: the error line names it. The callers then
// name the file and the line.
void refuseToken(std::string_view text, const char* what, bool& ok) {
  const char* begin;
  const char* end;
  tokenBounds(text, begin, end);
  logError() << "  value '" + std::string(begin, end) + "'" << what;
  ok = false;
}

// A whole decimal integer token (an optional sign, then digits only) of at most `limit` (the
// magnitude of a negative one at most limit + 1): its value, or a refusal naming it.
std::int64_t wholeInteger(std::string_view text, bool allowMinus, std::uint64_t limit, const char* notWhole, bool& ok) {
  // The comma check comes first, so "1,5" gets the decimal-comma message rather than "not a whole
  // number". A local flag is used, and `ok` is cleared only on refusal.
  bool comma = true;
  mvString::refuseDecimalComma(text.data(), text.size(), comma);
  if (!comma) {
    ok = false;
    return 0;
  }
  const char* p;
  const char* end;
  tokenBounds(text, p, end);
  bool negative = false;
  // When allowMinus is false, a '-' is left to the loop, where it counts as a non-digit:
  // tokenToUInt("-3") is refused as "is not a whole number of 0 or more".
  if (p < end && (*p == '+' || (allowMinus && *p == '-'))) {
    negative = *p == '-';
    ++p;
  }
  std::uint64_t magnitude = 0;
  // An empty token, or a lone sign, starts with no digits and is refused.
  bool digits = p < end;
  for (; p < end && digits; ++p) {
    if (*p < '0' || *p > '9') digits = false;
    else if (magnitude <= (std::uint64_t{1} << 33))
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
  }
  if (!digits) {
    refuseToken(text, notWhole, ok);
    return 0;
  }
  // A negative value may reach limit + 1: "-2147483648" passes for tokenToInt, while "2147483648"
  // is refused as out of range.
  if (magnitude > limit + (negative ? 1 : 0)) {
    refuseToken(text, "is out of range", ok);
    return 0;
  }
  return negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
}

}  // namespace

std::string mvString::firstToken(const std::string& text) {
  // Example: "  12 cells" gives "12".
  std::size_t b = 0;
  while (b < text.size() && isWhiteSpace(text[b])) ++b;
  std::size_t e = b;
  while (e < text.size() && !isWhiteSpace(text[e])) ++e;
  return text.substr(b, e - b);
}

double mvString::tokenToDouble(std::string_view text, bool& ok) {
  const char* begin;
  const char* end;
  tokenBounds(text, begin, end);
  const char* p = begin;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  const bool hex = p + 1 < end && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
  if (p < end && *p != '+' && *p != '-' && !hex) {
    double value = 0.0;
    const auto res = std::from_chars(p, end, value, std::chars_format::general);
    // The number must end the token: "7.5xyz" stops at 'x' and falls through to the checks below.
    if (res.ec == std::errc() && res.ptr == end) return negative ? -value : value;
    if (res.ec == std::errc::result_out_of_range && res.ptr == end) {
      // Too small to be represented is read as strtod reads it; too large is refused.
      const std::string whole(begin, end);
      // strtod reads the whole token with its sign, so a tiny negative value keeps its sign; only
      // an overflow to infinity is refused.
      const double v = std::strtod(whole.c_str(), nullptr);
      if (!std::isinf(v)) return v;
      refuseToken(text, "is out of range", ok);
      return 0.0;
    }
  }
  bool comma = true;
  // Here "1,5" is refused with the decimal-comma message, since std::from_chars stopped at the
  // comma.
  refuseDecimalComma(text.data(), text.size(), comma);
  if (!comma) {
    ok = false;
    return 0.0;
  }
  // Hexadecimal numbers, inf and nan: strtod's reading, but of the whole token only.
  const std::string whole(begin, end);
  char* stop = nullptr;
  errno = 0;
  // An empty token is refused without calling strtod.
  const double value = whole.empty() ? 0.0 : std::strtod(whole.c_str(), &stop);
  // strtod must consume every character: "0x1A" reads as 26, while "0x1G" is refused as "is not a
  // number".
  if (whole.empty() || stop != whole.c_str() + whole.size()) {
    refuseToken(text, "is not a number", ok);
    return 0.0;
  }
  if (errno == ERANGE && std::isinf(value)) {
    refuseToken(text, "is out of range", ok);
    return 0.0;
  }
  return value;
}

std::int32_t mvString::tokenToInt(std::string_view text, bool& ok) {
  // wholeInteger has already checked the range, so the cast keeps the value.
  return static_cast<std::int32_t>(wholeInteger(text, true, 2147483647ULL, "is not a whole number", ok));
}

std::uint32_t mvString::tokenToUInt(std::string_view text, bool& ok) {
  // A minus sign would wrap round to a huge count or identifier.
  return static_cast<std::uint32_t>(wholeInteger(text, false, 4294967295ULL, "is not a whole number of 0 or more", ok));
}
