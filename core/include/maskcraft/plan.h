// The plan shared by the network details window and the report, and the
// rules that size subnets from a requested count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace maskcraft {

enum class ClassCode { None = 0, A = 1, B = 2, C = 3 };

// Written by the refresh cycle and by the report composer; lives as long as
// the program does.
struct NetworkPlan {
    ClassCode AddressClass = ClassCode::None;
    double SubnetCount = 0;  // as typed, may hold a fraction
    double Increment = 0;    // read back from the increment caption
    std::int16_t MaxSubnets = 0;
};

inline constexpr int kMaxSubnetCount = 254;
inline constexpr int kMaxOctet = 255;

// Subnet bits for a requested count (0 or 2 to 8) and the matching usable
// maximum of 2^b - 2, stored in plan.MaxSubnets. A single subnet bit would
// leave no usable subnet, so a count of 2 takes 2 bits.
int SubnetBitsFor(std::int32_t count, NetworkPlan& plan) noexcept;

// The subnet mask octet for 0 to 8 subnet bits (3 -> 224). Bits outside that
// range are clamped to it.
std::int32_t MaskOctetFor(std::int32_t bits) noexcept;

// Reads the decimal digits of a number as binary digits (11100000 -> 224).
// Any other digit counts with its own value (12 -> 1*2 + 2*1 = 4).
std::int32_t BinaryDigitsValue(std::int32_t number) noexcept;

// The distance between consecutive subnets: 2^(8 - bits) for 2 to 8 bits
// (3 -> 32). None for 0 bits, where nothing is subnetted, and other counts.
std::optional<int> IncrementFor(int bits) noexcept;

// The increment caption: IncrementFor as text, empty for 0 bits. Other bit
// counts have no caption; the caller keeps the one it has.
std::optional<std::string> IncrementText(int bits);

}  // namespace maskcraft
