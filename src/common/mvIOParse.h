#ifndef MV_IO_PARSE_H
#define MV_IO_PARSE_H

// Allocation-free line tools shared by the readers and writers of mvIO: tokens are kept as
// spans into the line, numbers are converted and formatted without building strings.

#include <charconv>
#include <cmath>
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

namespace detail {

// The powers of ten that a double holds exactly.
inline constexpr double exact_powers_of_ten[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The digits of n, exactly `count` of them (n < 10^count), ending at end.
inline void writeDigits(char* end, std::uint64_t n, int count) {
  while (count >= 2) {
    const std::uint64_t pair = n % 100;
    n /= 100;
    end -= 2;
    std::memcpy(end, digit_pairs + 2 * pair, 2);
    count -= 2;
  }
  if (count == 1) *--end = static_cast<char>('0' + n);
}

// "%.*e" for 1 <= precision <= 14 and the values whose digits one product by an exact power of
// ten gives: the value scaled to precision + 1 digits before the point is rounded once, so the
// integer nearest to it is the printf digits unless the scaled value lies within that rounding
// of a half. nullptr where it cannot tell (near a half, beyond the exact powers, not finite,
// subnormal): the caller takes the general conversion.
inline char* writeScientificShort(char* out, double value, int precision) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction_bits = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7ff || (biased == 0 && fraction_bits != 0)) return nullptr;
  const int p = precision;
  char* w = out;
  if (negative) *w++ = '-';
  if (biased == 0) {  // a zero of either sign
    *w++ = '0';
    *w++ = '.';
    std::memset(w, '0', static_cast<std::size_t>(p));
    w += p;
    std::memcpy(w, "e+00", 4);
    return w + 4;
  }
  // 2^(b - 1) <= |value| < 2^b gives the decimal exponent E or E + 1 (78913 / 2^18 is log10(2)
  // a little low)
  const int b = biased - 1022;
  int E = ((b - 1) * 78913) >> 18;
  const double a = negative ? -value : value;
  const double lowest = exact_powers_of_ten[p], beyond = exact_powers_of_ten[p + 1];
  double scaled = 0.0;
  for (int tries = 0;; ++tries) {
    const int k = p - E;
    if (k > 22 || k < -22) return nullptr;
    scaled = k >= 0 ? a * exact_powers_of_ten[k] : a / exact_powers_of_ten[-k];
    if (scaled < beyond) break;
    if (tries == 1) return nullptr;
    ++E;
  }
  // scaled < 10^15 carries an error below scaled 2^-53 from its one rounding
  const double whole = static_cast<double>(static_cast<std::uint64_t>(scaled));
  const double rest = scaled - whole;
  if (std::fabs(rest - 0.5) <= scaled * 0x1p-52) return nullptr;
  std::uint64_t n = static_cast<std::uint64_t>(whole) + (rest > 0.5 ? 1 : 0);
  if (n >= static_cast<std::uint64_t>(beyond)) {  // rounded up to the next power of ten
    n /= 10;
    ++E;
  } else if (n < static_cast<std::uint64_t>(lowest)) {
    return nullptr;
  }
  // d.ddd...
  writeDigits(w + p + 2, n % static_cast<std::uint64_t>(lowest), p);
  *w = static_cast<char>('0' + n / static_cast<std::uint64_t>(lowest));
  w[1] = '.';
  w += p + 2;
  *w++ = 'e';
  *w++ = E < 0 ? '-' : '+';
  const unsigned magnitude = static_cast<unsigned>(E < 0 ? -E : E);
  std::memcpy(w, digit_pairs + 2 * magnitude, 2);  // |E| <= 36 here
  return w + 2;
}

}  // namespace detail

// "%.*e" of value at out (room for precision + 16 characters); returns the end. The common
// case is formatted from one exactly rounded product, the rest by std::to_chars.
inline char* writeScientific(char* out, double value, int precision) {
  if (precision >= 1 && precision <= 14)
    if (char* end = detail::writeScientificShort(out, value, precision)) return end;
  auto res = std::to_chars(out, out + precision + 16, value, std::chars_format::scientific, precision);
  return res.ptr;
}

}  // namespace mvIOParse

#endif
