// Reading numbers from field texts and writing them back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace maskcraft {

// Reads a number from the start of a field text. Blanks, tabs and line feeds
// are skipped wherever they stand ("1 7 2" reads 172); an optional sign,
// digits with an optional point and an optional exponent (E or D) follow, or
// "&H" / "&O" with hexadecimal or octal digits, read as unsigned. Reading
// stops at the first character that does not fit; no number at all reads 0.
// An exponent beyond the range of a double gives plus or minus infinity.
double ReadNumber(std::string_view text) noexcept;

// Rounds to the nearest integer, ties to even (2.5 -> 2, 3.5 -> 4). Values
// beyond the signed 32-bit range saturate to its nearest end; NaN gives 0.
std::int32_t RoundToInt32(double value) noexcept;

// A number without blanks; whole numbers carry no decimal point.
std::string PlainDecimalText(double value);

// Appends PlainDecimalText(value) without a temporary string.
void AppendPlainDecimal(std::string& text, double value);

}  // namespace maskcraft
