#ifndef MV_STRING_H
#define MV_STRING_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Static text utilities shared by every program.
class mvString {
 public:
  mvString() = delete;

  static std::string dirSeparator() { return "\\"; }
  static std::string tab() { return "\t"; }
  static std::string regexWhiteSpace() { return "\\s+"; }

  static std::string toLower(const std::string& text);
  static bool contains(const std::vector<std::string>& list, const std::string& text);
  static int indexOf(const std::vector<std::string>& list, const std::string& text);

  // The stretches of `text` between the matches of the ECMAScript expression.
  static std::vector<std::string> splitStr(const std::string& text, const std::string& expression);
  // The first n pieces joined, then the rest joined.
  static std::vector<std::string> splitStrOnce(const std::string& text, const std::string& expression, std::uint64_t n);

  static std::string ltrim(const std::string& text);
  static std::string rtrim(const std::string& text);
  static std::string trim(const std::string& text);

  // 'f', 'e' or 'g' notation with the given precision, as printf writes it.
  static std::string numberToStr(double value, char format, int precision);
  // A time (seconds) in a message: as "%g" writes it where its six significant digits give the
  // value exactly ("30", "3600", "1e+06"), so those texts stay as they were; otherwise the value
  // to the eleven significant digits of the result series (ten decimals in scientific notation)
  // in its shortest text ("1000031", "999910800", "30.5000001"), so that two times a message
  // compares never read alike.
  static std::string timeText(double seconds);

  // Conversions that clear `ok` (and never set it) when the text holds no number of the kind
  // or a number outside the type's range.
  static double stringToDouble(const std::string& text, bool& ok);
  static long double stringToLongDouble(const std::string& text, bool& ok);
  static std::int32_t stringToInt(const std::string& text, bool& ok);
  static std::uint32_t stringToUInt(const std::string& text, bool& ok);

  // Numbers read from input files: the whole token (white space around it aside) must be the
  // number, so that a typo ("6O", "0.O35", "7.5xyz") is never read as its leading part. A
  // token that is no such number is refused with one error line naming it ("decimal comma in
  // the number" for "1,5"), `ok` cleared and 0 returned; the caller names the file and line.
  // The integer forms take a sign and digits only ("7.9" is refused); the unsigned form takes
  // no minus sign. Values beyond the type's range are refused.
  static double tokenToDouble(std::string_view text, bool& ok);
  static std::int32_t tokenToInt(std::string_view text, bool& ok);
  static std::uint32_t tokenToUInt(std::string_view text, bool& ok);
  // The first run of characters other than white space (empty for a blank text): the count at
  // the start of a count line, whose further words are a remark.
  static std::string firstToken(const std::string& text);
  // True when the number at the start of the text (after white space) is followed by a comma
  // and a digit.
  static bool hasDecimalComma(const char* text, std::size_t length);
  // Logs the error line and clears `ok` when the text has a decimal comma.
  static void refuseDecimalComma(const char* text, std::size_t length, bool& ok);

  static bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
  // Splitting at runs of white space, as splitStr(text, regexWhiteSpace()) without a regex.
  static void splitWhiteSpace(const std::string& text, std::vector<std::string>& pieces);
};

#endif
