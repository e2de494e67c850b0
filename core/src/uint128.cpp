#include "maskcraft/uint128.h"

#include <algorithm>

namespace maskcraft {

bool UInt128::AppendDecimalDigit(unsigned digit) noexcept {
    // 10x = 8x + 2x; each step is checked for carrying out of the top.
    if ((*this >> 125) != UInt128{}) return false;
    const UInt128 eight = *this << 3, two = *this << 1;
    const UInt128 sum = eight + two;
    if (sum < eight) return false;
    const UInt128 result = sum + digit;
    if (result < sum) return false;
    *this = result;
    return true;
}

UInt128 operator*(const UInt128& a, std::uint64_t b) noexcept {
    // Four 32-bit partial products of the low half, then the high half's.
    const std::uint64_t aLow = a.low_ & 0xffffffffu, aHigh = a.low_ >> 32;
    const std::uint64_t bLow = b & 0xffffffffu, bHigh = b >> 32;
    const std::uint64_t ll = aLow * bLow, lh = aLow * bHigh, hl = aHigh * bLow, hh = aHigh * bHigh;
    const std::uint64_t middle = (ll >> 32) + (lh & 0xffffffffu) + (hl & 0xffffffffu);
    const std::uint64_t low = (middle << 32) | (ll & 0xffffffffu);
    const std::uint64_t high = hh + (lh >> 32) + (hl >> 32) + (middle >> 32) + a.high_ * b;
    return {high, low};
}

UInt128 UInt128::DividedBy(std::uint64_t divisor, std::uint64_t* remainder) const noexcept {
    // Long division, bit by bit: the remainder stays below the divisor, so a
    // carry out of its top bit means it passed the divisor.
    UInt128 quotient;
    std::uint64_t rest = 0;
    for (int bit = 127; bit >= 0; --bit) {
        const bool carry = rest >> 63;
        rest = rest << 1 | ((*this >> bit).low_ & 1);
        quotient = quotient << 1;
        if (carry || rest >= divisor) {
            rest -= divisor;
            quotient = quotient | 1;
        }
    }
    if (remainder) *remainder = rest;
    return quotient;
}

std::string UInt128::ToDecimal() const {
    if (high_ == 0) return std::to_string(low_);
    // Divides by 10^19 twice at most; each remainder fills 19 digits.
    constexpr std::uint64_t kChunk = 10'000'000'000'000'000'000u;
    std::string digits;
    UInt128 rest = *this;
    while (rest.high_ != 0) {
        std::uint64_t remainder = 0;
        rest = rest.DividedBy(kChunk, &remainder);
        std::string chunk = std::to_string(remainder);
        digits.insert(0, std::string(19 - chunk.size(), '0') + chunk);
    }
    return std::to_string(rest.low_) + digits;
}

std::optional<WholeNumber> ReadWholeNumber(std::string_view text) noexcept {
    if (text.empty()) return std::nullopt;
    WholeNumber number;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        if (!number.Value.AppendDecimalDigit(static_cast<unsigned>(c - '0'))) number.TooLarge = true;
    }
    return number;
}

std::string PowerOfTwoDecimal(int bits) {
    if (bits < 128) return UInt128::PowerOfTwo(bits).ToDecimal();
    return "340282366920938463463374607431768211456";
}

}  // namespace maskcraft
