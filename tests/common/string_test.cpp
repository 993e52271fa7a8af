/*
 * Tests the mvString text utilities: splitting, trimming, lower-casing, list lookup, number
 * formatting, string-to-number conversions with their ok flags and error output, the stricter
 * whole-token conversions, and time text. splitStr is checked against splitByRegex, a reference
 * built on std::regex, and numberToStr against snprintf. Several tests point std::cerr at an
 * ostringstream so they can silence or inspect the messages that failed conversions write. They
 * restore the old buffer afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <regex>
#include <sstream>

#include "common/mvMessage.h"
#include "common/mvString.h"

namespace {

using Pieces = std::vector<std::string>;

// The definition of splitStr by a regular expression, to hold the fast scanners against.
Pieces splitByRegex(const std::string& text, const std::string& expression) {
  // Each match contributes its prefix, the text since the previous match. A leading separator
  // therefore gives an empty first piece, and "a,,b" with "," gives "a", "" and then the tail "b".
  Pieces pieces;
  std::regex re(expression, std::regex::ECMAScript);
  std::size_t after_last = 0;
  bool any = false;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
    any = true;
    pieces.push_back(it->prefix().str());
    // Records where the last match ends so that the remaining text can be added as the final
    // piece.
    after_last = static_cast<std::size_t>(it->position(0) + it->length(0));
  }
  // With no match at all the whole text is the only piece, so an empty text yields {""} rather
  // than an empty list.
  if (!any) return {text};
  // The tail is added only when non-empty, so trailing separators never produce an empty last
  // piece.
  if (after_last < text.size()) pieces.push_back(text.substr(after_last));
  return pieces;
}

TEST(TextUtilities, SplitMatchesItsRegularExpression) {
  const std::vector<std::string> texts = {"",
                                          "  a b",
                                          "a b  ",
                                          "a",
                                          " ",
                                          "\t\r\n",
                                          "a\tb\vc\fd\re\nf",
                                          "key  a  b",
                                          "E4Q 1 2 3 4 5",
                                          "  12.5e-3\t-7 name_1 a+b,c",
                                          "a,,b",
                                          ",a,",
                                          "x;y",
                                          "a\xe9 b"};
  // The expressions cover whitespace runs, single characters, a character class and the
  // two-character literal "ab".
  for (const std::string& expr : {std::string("\\s+"), std::string(","), std::string(";"), std::string("\t"),
                                  std::string("[,;]+"), std::string("ab")}) {
    for (const std::string& text : texts) {
      EXPECT_EQ(mvString::splitStr(text, expr), splitByRegex(text, expr)) << "text '" << text << "' expr " << expr;
    }
  }
}

TEST(TextUtilities, SplitEdgeCases) {
  EXPECT_EQ(mvString::splitStr("", "\\s+"), Pieces{""});
  EXPECT_EQ(mvString::splitStr("  a b", "\\s+"), (Pieces{"", "a", "b"}));
  // Trailing whitespace adds no piece, unlike the leading whitespace in the case above.
  EXPECT_EQ(mvString::splitStr("a b  ", "\\s+"), (Pieces{"a", "b"}));
  EXPECT_EQ(mvString::splitStr("a,,b", ","), (Pieces{"a", "", "b"}));
  EXPECT_EQ(mvString::splitStr("abc", ","), Pieces{"abc"});
}

TEST(TextUtilities, SplitOnce) {
  const std::string ws = mvString::regexWhiteSpace();
  // As these cases show, with 1 the first piece is the first token and the second is the remaining
  // tokens joined with nothing between them. With 0 the first piece is empty and all tokens are
  // joined.
  EXPECT_EQ(mvString::splitStrOnce("word", ws, 1), (Pieces{"word", ""}));
  EXPECT_EQ(mvString::splitStrOnce("key  a  b", ws, 1), (Pieces{"key", "ab"}));
  EXPECT_EQ(mvString::splitStrOnce("key some value", ws, 1), (Pieces{"key", "somevalue"}));
  EXPECT_EQ(mvString::splitStrOnce("key  a  b", ws, 0), (Pieces{"", "keyab"}));
}

TEST(TextUtilities, TrimLowerAndLists) {
  EXPECT_EQ(mvString::trim("\t a b \r\n"), "a b");
  EXPECT_EQ(mvString::trim("   "), "");
  EXPECT_EQ(mvString::ltrim("  a  "), "a  ");
  EXPECT_EQ(mvString::rtrim("  a  "), "  a");
  // Only ASCII letters change case; the byte above 0x7f is kept as it is.
  EXPECT_EQ(mvString::toLower("AbZ09+\xc9"), "abz09+\xc9");
  const Pieces list = {"ABC", "x", "x"};
  EXPECT_EQ(mvString::indexOf(list, "y"), -1);
  // indexOf returns the first of duplicate entries and -1 when absent; contains compares
  // case-sensitively.
  EXPECT_EQ(mvString::indexOf(list, "x"), 1);
  EXPECT_FALSE(mvString::contains(list, "abc"));
  EXPECT_TRUE(mvString::contains(list, "ABC"));
  EXPECT_EQ(mvString::dirSeparator(), "\\");
  EXPECT_EQ(mvString::regexWhiteSpace(), "\\s+");
  EXPECT_EQ(mvString::tab(), "\t");
}

TEST(TextUtilities, NumberToStrFollowsPrintf) {
  struct Case {
    double value;
    char format;
    int precision;
    const char* expected;
  };
  // A null expected string means the snprintf result itself is expected. Here 1e300 with %.0f is
  // over 300 digits, which still fits the 512-byte buffer.
  const Case cases[] = {
      {2.0, 'f', 2, "2.00"},           {-1.5, 'e', 3, "-1.500e+00"},         {1.0e100, 'e', 1, "1.0e+100"},
      {0.0001234, 'g', 3, "0.000123"}, {0.1, 'e', 10, "1.0000000000e-01"},   {-0.5, 'e', 10, "-5.0000000000e-01"},
      {-0.0, 'e', 2, "-0.00e+00"},     {123456789.0, 'g', 6, "1.23457e+08"}, {1e300, 'f', 0, nullptr},
  };
  for (const Case& c : cases) {
    char buf[512];
    // Builds "%.*f", "%.*e" or "%.*g", with the precision passed as the argument consumed by the
    // asterisk.
    std::snprintf(buf, sizeof buf, (std::string("%.*") + c.format).c_str(), c.precision, c.value);
    const std::string expected = c.expected ? c.expected : buf;
    EXPECT_EQ(mvString::numberToStr(c.value, c.format, c.precision), expected);
    // Also checks the table's own expected texts against snprintf, so a wrong table entry cannot
    // pass unnoticed.
    EXPECT_EQ(expected, buf);
  }
  // 0.1 with 'e' and precision 10 is "1.0000000000e-01": one digit, the point, ten digits and four
  // exponent characters make 16. A minus sign makes 17.
  EXPECT_EQ(mvString::numberToStr(0.1, 'e', 10).size(), 16u);
  EXPECT_EQ(mvString::numberToStr(-0.1, 'e', 10).size(), 17u);
}

TEST(TextUtilitiesDeathTest, UnknownFormatLetterIsFatal) {
  // The regular expression expects the message line, then a following line naming the source
  // location with backslash separators.
  EXPECT_EXIT(mvString::numberToStr(1.0, 'x', 2), ::testing::ExitedWithCode(1),
              "format unknown:  x [^\n]*\n[^\n]*src\\\\common\\\\mvString numberToStr");
}

// Conversions: value, whether the flag stays set.
TEST(TextUtilities, NumberConversions) {
  std::ostringstream sink;
  std::streambuf* old = std::cerr.rdbuf(sink.rdbuf());
  struct D {
    const char* text;
    double value;
    bool ok;
  };
  // stringToDouble reads the leading number and ignores the rest, so "1e3x" gives 1000 and "12abc"
  // gives 12. It accepts hex and leading spaces. Overflow gives 0 with the flag cleared, while the
  // underflow of "1e-400" stays accepted as 0.
  const D doubles[] = {{" 42", 42, true},    {"abc", 0, false},    {"1e3x", 1000, true}, {"0x10", 16, true},
                       {"-2.5", -2.5, true}, {"+4", 4, true},      {"1.5 m", 1.5, true}, {"", 0, false},
                       {"-", 0, false},      {"+-5", 0, false},    {"--5", 0, false},    {".5", 0.5, true},
                       {"1e999", 0, false},  {"-1e999", 0, false}, {"1e-400", 0, true},  {"12abc", 12, true}};
  for (const D& c : doubles) {
    bool ok = true;
    double v = mvString::stringToDouble(c.text, ok);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  bool ok = true;
  EXPECT_TRUE(std::isinf(mvString::stringToDouble("inf", ok)));
  EXPECT_TRUE(std::isinf(mvString::stringToDouble("-Infinity", ok)));
  EXPECT_TRUE(std::isnan(mvString::stringToDouble("nan", ok)));
  EXPECT_TRUE(ok);

  struct I {
    const char* text;
    long long value;
    bool ok;
  };
  // stringToInt stops at the point, so "3.7" gives 3, and reads "0x10" only as 0. Its range is
  // that of a 32-bit int: 2147483647 is accepted and 2147483648 refused.
  const I ints[] = {{"-7", -7, true},
                    {"+", 0, false},
                    {"3.7", 3, true},
                    {"0x10", 0, true},
                    {" 12abc", 12, true},
                    {"2147483647", 2147483647, true},
                    {"-2147483648", -2147483648LL, true},
                    {"2147483648", 0, false},
                    {"3000000000", 0, false},
                    {"99999999999999999999999", 0, false},
                    {"abc", 0, false}};
  for (const I& c : ints) {
    bool flag = true;
    long long v = mvString::stringToInt(c.text, flag);
    EXPECT_EQ(flag, c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  // stringToUInt accepts "-1" as 4294967295 and refuses anything beyond 32 bits in either
  // direction.
  const I uints[] = {{"-1", 4294967295LL, true},
                     {"4294967295", 4294967295LL, true},
                     {"4294967296", 0, false},
                     {"17", 17, true},
                     {"x", 0, false},
                     {"-4294967296", 0, false}};
  for (const I& c : uints) {
    bool flag = true;
    long long v = mvString::stringToUInt(c.text, flag);
    EXPECT_EQ(flag, c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  bool flag = true;
  EXPECT_EQ(mvString::stringToLongDouble("2.5", flag), 2.5L);
  mvString::stringToLongDouble("q", flag);
  EXPECT_FALSE(flag);
  std::cerr.rdbuf(old);
}

TEST(TextUtilities, NumbersFromFilesRefuseADecimalComma) {
  struct C {
    const char* text;
    bool comma;
  };
  // A comma counts only when a number (sign, digits, point, exponent) stands before it and a digit
  // follows. A trailing or leading comma, a space or letter after it, or a non-number before it
  // ("inf", "1e", ".") does not count.
  const C cases[] = {{"1,5", true},    {"0,035", true}, {" -2,5e3", true}, {"+.5,1", true},  {"1.5,2", true},
                     {"1e3,5", true},  {"12,", false},  {"1,x", false},    {"1, 5", false},  {",5", false},
                     {"a,5", false},   {".,5", false},  {"1.5", false},    {"12abc", false}, {"1;5", false},
                     {"inf,5", false}, {"1e,5", false}, {"", false}};
  std::ostringstream sink;
  std::streambuf* old = std::cerr.rdbuf(sink.rdbuf());
  for (const C& c : cases) {
    const std::string text = c.text;
    EXPECT_EQ(mvString::hasDecimalComma(text.data(), text.size()), c.comma) << c.text;
    bool ok = true;
    mvString::tokenToDouble(text, ok);
    mvString::tokenToInt(text, ok);
    mvString::tokenToUInt(text, ok);
    // Cases without a comma are not checked here, since several are refused for other reasons.
    if (c.comma) {
      EXPECT_FALSE(ok) << c.text;
    }
  }
  // the conversion utilities themselves still read the number at the start
  bool ok = true;
  // The comma check belongs to the token conversions only; stringToDouble still reads "1,5" as 1.
  EXPECT_EQ(mvString::stringToDouble("1,5", ok), 1.0);
  EXPECT_TRUE(ok);
  EXPECT_EQ(mvString::tokenToDouble("1.5", ok), 1.5);
  EXPECT_EQ(mvString::tokenToInt("-7", ok), -7);
  // Spaces around the token are allowed.
  EXPECT_EQ(mvString::tokenToUInt(" 7 ", ok), 7u);
  EXPECT_TRUE(ok);
  std::cerr.rdbuf(old);
  EXPECT_NE(sink.str().find("decimal comma in the number 0,035 (write a decimal point) \n"), std::string::npos);
}

// A typo must not turn a value into a different one: the whole token is the number or it is
// refused, with one line naming it and no library text.
TEST(TextUtilities, NumbersFromFilesAreWholeTokens) {
  struct C {
    const char* text;
    bool real_ok;
    double real;
    bool int_ok;
    long long integer;
    bool uint_ok;
    const char* message;  // the refusal line of the real conversion (or of the integer ones)
  };
  // The token conversions accept only a whole token. tokenToInt refuses fractions and exponent
  // forms, tokenToUInt refuses "-1", and only tokenToUInt accepts 2147483648. An empty message
  // matches any output, because find("") always succeeds.
  const C cases[] = {
      {"60", true, 60, true, 60, true, ""},
      {" -2.5e3 ", true, -2500, false, 0, false, "value '-2.5e3' is not a whole number"},
      {"+7", true, 7, true, 7, true, ""},
      {"0x10", true, 16, false, 0, false, ""},
      {"1e-400", true, 0, false, 0, false, ""},
      {"6O", false, 0, false, 0, false, "value '6O' is not a number"},
      {"0.O35", false, 0, false, 0, false, "value '0.O35' is not a number"},
      {"7.5xyz", false, 0, false, 0, false, "value '7.5xyz' is not a number"},
      {"12abc", false, 0, false, 0, false, "value '12abc' is not a whole number"},
      {"1e3x", false, 0, false, 0, false, ""},
      {"1.5 m", false, 0, false, 0, false, ""},
      {"7.9", true, 7.9, false, 0, false, "value '7.9' is not a whole number"},
      {"-1", true, -1, true, -1, false, "value '-1' is not a whole number of 0 or more"},
      {"abc", false, 0, false, 0, false, "value 'abc' is not a number"},
      {"", false, 0, false, 0, false, "value '' is not a number"},
      {"+", false, 0, false, 0, false, ""},
      {"--1", false, 0, false, 0, false, ""},
      {"1e999", false, 0, false, 0, false, "value '1e999' is out of range"},
      {"4294967296", true, 4294967296.0, false, 0, false, "value '4294967296' is out of range"},
      {"2147483648", true, 2147483648.0, false, 0, true, ""},
  };
  for (const C& c : cases) {
    std::ostringstream sink;
    // A fresh sink for each case, so each case's messages are checked on their own.
    std::streambuf* old = std::cerr.rdbuf(sink.rdbuf());
    bool ok = true;
    const double real = mvString::tokenToDouble(c.text, ok);
    EXPECT_EQ(ok, c.real_ok) << c.text;
    if (c.real_ok) {
      EXPECT_EQ(real, c.real) << c.text;
    }
    ok = true;
    const long long integer = mvString::tokenToInt(c.text, ok);
    EXPECT_EQ(ok, c.int_ok) << c.text;
    if (c.int_ok) {
      EXPECT_EQ(integer, c.integer) << c.text;
    }
    ok = true;
    mvString::tokenToUInt(c.text, ok);
    EXPECT_EQ(ok, c.uint_ok) << c.text;
    std::cerr.rdbuf(old);
    const std::string out = sink.str();
    EXPECT_NE(out.find(c.message), std::string::npos) << c.text << "\n" << out;
    // The refusal must carry no library exception text, unlike stringToDouble's output checked in
    // the last test.
    EXPECT_EQ(out.find("std::"), std::string::npos) << out;
  }
}

// Times in messages: as "%g" where six digits give the value, else with the digits that tell it
// from its neighbours, up to the eleven of the result series.
TEST(TextUtilities, TimesShowTheDigitsThatTellThemApart) {
  // 1000031 would round to 1.00003e+06 under %g, so it is written in full. 20.0000000001 needs
  // twelve significant digits, more than the eleven allowed, so it shows as "20".
  const std::pair<double, const char*> cases[] = {
      {0.0, "0"},
      {30.0, "30"},
      {0.1, "0.1"},
      {-1.5, "-1.5"},
      {1e6, "1e+06"},
      {1e20, "1e+20"},
      {1000030.0, "1.00003e+06"},  // exact in six digits: as before
      {1000031.0, "1000031"},
      {999910800.0, "999910800"},
      {30.5000001, "30.5000001"},
      {1000000.5, "1000000.5"},
      {20.0000000001, "20"},  // beyond the series' digits
      {std::nan(""), "nan"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(mvString::timeText(seconds), text) << seconds;
}

TEST(TextUtilities, FailedConversionWritesTwoErrorLines) {
  std::ostringstream sink;
  std::streambuf* old = std::cerr.rdbuf(sink.rdbuf());
  bool ok = true;
  mvString::stringToDouble("abc", ok);
  std::cerr.rdbuf(old);
  const std::string out = sink.str();
  EXPECT_NE(out.find("[Err.]"), std::string::npos) << out;
  // stringToDouble's failure writes the exception's what() text and a line naming its source
  // location, which the token conversions leave out.
  EXPECT_NE(out.find(" std::invalid_argument::what():  stod \n"), std::string::npos) << out;
  EXPECT_NE(out.find("src\\common\\mvString stringToDouble "), std::string::npos) << out;
  EXPECT_FALSE(ok);
}

}  // namespace
