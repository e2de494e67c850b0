// An unsigned 128-bit integer as two 64-bit halves: IPv6 addresses and
// address counts, on every compiler (MSVC has no built-in 128-bit type).
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace maskcraft {

class UInt128 {
public:
    constexpr UInt128() noexcept = default;
    constexpr UInt128(std::uint64_t low) noexcept : low_(low) {}  // NOLINT: widening, like the built-in types
    constexpr UInt128(std::uint64_t high, std::uint64_t low) noexcept : high_(high), low_(low) {}

    // 2^bits for bits 0 to 127.
    static constexpr UInt128 PowerOfTwo(int bits) noexcept { return UInt128{1} << bits; }
    static constexpr UInt128 Max() noexcept { return {~std::uint64_t{0}, ~std::uint64_t{0}}; }

    constexpr std::uint64_t High() const noexcept { return high_; }
    constexpr std::uint64_t Low() const noexcept { return low_; }

    friend constexpr bool operator==(const UInt128&, const UInt128&) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(const UInt128& a, const UInt128& b) noexcept {
        if (a.high_ != b.high_) return a.high_ <=> b.high_;
        return a.low_ <=> b.low_;
    }

    // Arithmetic wraps modulo 2^128, as for the built-in unsigned types.
    friend constexpr UInt128 operator+(const UInt128& a, const UInt128& b) noexcept {
        const std::uint64_t low = a.low_ + b.low_;
        return {a.high_ + b.high_ + (low < a.low_ ? 1u : 0u), low};
    }
    friend constexpr UInt128 operator-(const UInt128& a, const UInt128& b) noexcept {
        return {a.high_ - b.high_ - (a.low_ < b.low_ ? 1u : 0u), a.low_ - b.low_};
    }
    friend constexpr UInt128 operator&(const UInt128& a, const UInt128& b) noexcept {
        return {a.high_ & b.high_, a.low_ & b.low_};
    }
    friend constexpr UInt128 operator|(const UInt128& a, const UInt128& b) noexcept {
        return {a.high_ | b.high_, a.low_ | b.low_};
    }
    constexpr UInt128 operator~() const noexcept { return {~high_, ~low_}; }

    // Shifts by 128 or more give 0, unlike the built-in types.
    friend constexpr UInt128 operator<<(const UInt128& a, int bits) noexcept {
        if (bits <= 0) return a;
        if (bits >= 128) return {};
        if (bits >= 64) return {a.low_ << (bits - 64), 0};
        return {a.high_ << bits | a.low_ >> (64 - bits), a.low_ << bits};
    }
    friend constexpr UInt128 operator>>(const UInt128& a, int bits) noexcept {
        if (bits <= 0) return a;
        if (bits >= 128) return {};
        if (bits >= 64) return {0, a.high_ >> (bits - 64)};
        return {a.high_ >> bits, a.low_ >> bits | a.high_ << (64 - bits)};
    }
    UInt128& operator+=(const UInt128& b) noexcept { return *this = *this + b; }

    // Products and quotients by a 64-bit number; the product wraps.
    friend UInt128 operator*(const UInt128& a, std::uint64_t b) noexcept;
    // The quotient, and the remainder in `remainder` when given; `divisor` must not be 0.
    UInt128 DividedBy(std::uint64_t divisor, std::uint64_t* remainder = nullptr) const noexcept;
    UInt128 DividedRoundingUp(std::uint64_t divisor) const noexcept {
        std::uint64_t remainder = 0;
        const UInt128 quotient = DividedBy(divisor, &remainder);
        return remainder == 0 ? quotient : quotient + UInt128{1};
    }
    // The nearest double, for shares and sizes shown rounded.
    double ToDouble() const noexcept { return static_cast<double>(high_) * 18446744073709551616.0 + static_cast<double>(low_); }

    // Multiplies by 10 and adds a digit; false (and no change) on overflow.
    bool AppendDecimalDigit(unsigned digit) noexcept;

    // Exact decimal text: 2^64 gives "18446744073709551616".
    std::string ToDecimal() const;

private:
    std::uint64_t high_ = 0;
    std::uint64_t low_ = 0;
};

// A number in decimal digits and nothing else. Leading zeros are taken: a
// count or a prefix length has no octal reading. TooLarge past 128 bits.
struct WholeNumber {
    UInt128 Value;
    bool TooLarge = false;
};
std::optional<WholeNumber> ReadWholeNumber(std::string_view text) noexcept;

// A count in decimal, of either width.
inline std::string Decimal(std::uint64_t n) { return std::to_string(n); }
inline std::string Decimal(const UInt128& n) { return n.ToDecimal(); }

// The exact decimal text of 2^bits for bits 0 to 128 (2^128 does not fit in
// a UInt128 but is the size of the IPv6 space).
std::string PowerOfTwoDecimal(int bits);

}  // namespace maskcraft
