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

std::string UInt128::ToDecimal() const {
    if (high_ == 0) return std::to_string(low_);
    // Divides by 10^19 twice at most; each remainder fills 19 digits.
    constexpr std::uint64_t kChunk = 10'000'000'000'000'000'000u;
    std::string digits;
    UInt128 rest = *this;
    while (rest.high_ != 0) {
        // Long division of the 128-bit value by kChunk, bit by bit.
        UInt128 quotient;
        std::uint64_t remainder = 0;
        for (int bit = 127; bit >= 0; --bit) {
            const bool carry = remainder >> 63;
            remainder = remainder << 1 | ((rest >> bit).low_ & 1);
            quotient = quotient << 1;
            if (carry || remainder >= kChunk) {
                remainder -= kChunk;
                quotient = quotient | 1;
            }
        }
        std::string chunk = std::to_string(remainder);
        digits.insert(0, std::string(19 - chunk.size(), '0') + chunk);
        rest = quotient;
    }
    return std::to_string(rest.low_) + digits;
}

std::string PowerOfTwoDecimal(int bits) {
    if (bits < 128) return UInt128::PowerOfTwo(bits).ToDecimal();
    return "340282366920938463463374607431768211456";
}

}  // namespace maskcraft
