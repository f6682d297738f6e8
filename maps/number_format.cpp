// Picture and free formatting of single-precision values, rounded half away from zero.
#include "maps/number_format.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// A positive magnitude as 16 significant digits; the first digit stands at the 10^exponent place.
struct Digits16 {
  std::string digits;
  int exponent = 0;
};

Digits16 ExactDigits(double magnitude) {
  // Inf and NaN are never stored values; the largest float keeps the output well formed.
  if (!std::isfinite(magnitude)) magnitude = FLT_MAX;
  char text[40];
  std::snprintf(text, sizeof text, "%.15e", magnitude);
  Digits16 d;
  d.digits = std::string(1, text[0]) + std::string(text + 2, 15);
  d.exponent = std::atoi(text + 18);
  return d;
}

// The digits of the magnitude from its leading place down to the 10^place place, as a whole
// number, rounded on the first dropped digit; may be one digit longer after a carry.
std::string RoundToPlace(const Digits16& d, int place) {
  const int keep = d.exponent - place + 1;
  if (keep <= 0) return (keep == 0 && d.digits[0] >= '5') ? "1" : "0";
  if (keep >= 16) return d.digits + std::string(keep - 16, '0');
  std::string kept = d.digits.substr(0, keep);
  if (d.digits[keep] >= '5') {
    int i = keep - 1;
    for (; i >= 0 && kept[i] == '9'; --i) kept[i] = '0';
    if (i >= 0) ++kept[i]; else kept.insert(kept.begin(), '1');
  }
  return kept;
}

// Exactly `count` significant digits, the first at the 10^exponent place.
Digits16 RoundSignificant(double magnitude, int count) {
  Digits16 d = ExactDigits(magnitude);
  Digits16 r{RoundToPlace(d, d.exponent - count + 1), d.exponent};
  if (static_cast<int>(r.digits.size()) > count) {
    r.digits.pop_back();  // a carry added a leading "1"; the dropped digit is a 0
    ++r.exponent;
  }
  return r;
}

std::string ExponentSuffix(int exponent) {
  char text[16];
  std::snprintf(text, sizeof text, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return text;
}

std::string FormatField(float value, int integerPlaces, int decimalPlaces, bool hasPoint) {
  const bool negative = value < 0;  // false for a negative zero
  const double magnitude = std::fabs(static_cast<double>(value));
  const std::string sign = negative ? "-" : "";

  std::string scaled = RoundToPlace(ExactDigits(magnitude), -decimalPlaces);
  if (static_cast<int>(scaled.size()) <= decimalPlaces)
    scaled.insert(0, decimalPlaces + 1 - scaled.size(), '0');
  const std::string fraction = hasPoint ? "." + scaled.substr(scaled.size() - decimalPlaces) : "";
  std::string whole = scaled.substr(0, scaled.size() - decimalPlaces);
  whole.erase(0, whole.find_first_not_of('0'));  // below 1 no integer digit counts

  const int width = static_cast<int>(whole.size()) + (negative ? 1 : 0);
  if (width <= integerPlaces) {
    const bool leadZero = whole.empty() && width < integerPlaces;
    return std::string(integerPlaces - width - (leadZero ? 1 : 0), ' ') + sign +
           (leadZero ? "0" : whole) + fraction;
  }
  if (width - integerPlaces <= 4) return "%" + sign + whole + fraction;

  // Exponent form: the sign takes one integer position, the others hold leading digits.
  int before = integerPlaces - 1;
  if (before + decimalPlaces == 0) before = 1;  // a lone "#" still shows one digit
  const Digits16 r = RoundSignificant(magnitude, before + decimalPlaces);
  // The point stands in the exponent form even in a field that has none.
  return "%" + std::string(negative ? "-" : " ") + r.digits.substr(0, before) + "." + r.digits.substr(before) +
         ExponentSuffix(r.exponent - before + 1);
}

}  // namespace

std::string FormatPicture(std::string_view picture, std::initializer_list<float> values) {
  if (picture.find('#') == std::string_view::npos) return std::string(picture);
  std::string out;
  size_t pos = 0;
  auto copyLiterals = [&] {
    while (pos < picture.size() && picture[pos] != '#') out += picture[pos++];
  };
  auto countHashes = [&] {
    int n = 0;
    for (; pos < picture.size() && picture[pos] == '#'; ++pos) ++n;
    return n;
  };
  for (float value : values) {
    copyLiterals();
    if (pos == picture.size()) {  // more values than fields: start the picture over
      pos = 0;
      copyLiterals();
    }
    const int integerPlaces = countHashes();
    const bool hasPoint =
        pos + 1 < picture.size() && picture[pos] == '.' && picture[pos + 1] == '#';
    if (hasPoint) ++pos;
    const int decimalPlaces = hasPoint ? countHashes() : 0;
    out += FormatField(value, integerPlaces, decimalPlaces, hasPoint);
  }
  copyLiterals();
  return out;
}

std::string FormatFree(float value) {
  const std::string sign = value < 0 ? "-" : " ";
  const double magnitude = std::fabs(static_cast<double>(value));
  if (magnitude == 0) return " 0 ";

  Digits16 r = RoundSignificant(magnitude, 7);
  r.digits.erase(r.digits.find_last_not_of('0') + 1);
  const int count = static_cast<int>(r.digits.size());
  const int e = r.exponent;
  if (e >= 7 || count - 1 - e > 7) {
    const std::string rest = count > 1 ? "." + r.digits.substr(1) : "";
    return sign + r.digits.substr(0, 1) + rest + ExponentSuffix(e) + " ";
  }
  if (e < 0) return sign + "." + std::string(-e - 1, '0') + r.digits + " ";
  if (count <= e + 1) return sign + r.digits + std::string(e + 1 - count, '0') + " ";
  return sign + r.digits.substr(0, e + 1) + "." + r.digits.substr(e + 1) + " ";
}

bool ScanDecimal(std::string_view text, std::size_t& at, float& value) {
  auto digitAt = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  auto signAt = [&](std::size_t i) { return i < text.size() && (text[i] == '+' || text[i] == '-'); };
  std::string number;
  if (signAt(at)) number += text[at++];
  while (digitAt(at)) number += text[at++];
  if (at < text.size() && text[at] == '.') number += text[at++];
  while (digitAt(at)) number += text[at++];
  if (at < text.size() && std::string_view("EeDd").find(text[at]) != std::string_view::npos) {
    bool exponentSign = signAt(at + 1);
    std::size_t digits = at + 1 + exponentSign;
    if (digitAt(digits)) {
      number += 'e';  // the C library's reader knows no D exponent
      if (exponentSign) number += text[at + 1];
      for (at = digits; digitAt(at); ++at) number += text[at];
    }
  }
  // Straight to float: the decimal text is rounded once, not through a double first.
  value = std::strtof(number.c_str(), nullptr);
  return !std::isinf(value);
}
