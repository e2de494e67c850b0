// ReadNumber, RoundToInt32 and PlainDecimalText on arbitrary bytes.
#include <cmath>
#include <cstring>
#include <limits>

#include "fuzz_check.h"
#include "maskcraft/numeric.h"

namespace maskcraft::fuzz {
namespace {

constexpr double kMin = std::numeric_limits<std::int32_t>::min();
constexpr double kMax = std::numeric_limits<std::int32_t>::max();

void CheckRounding(double value) noexcept {
    const std::int32_t rounded = RoundToInt32(value);
    if (std::isnan(value)) return Require(rounded == 0, "NaN does not round to 0");
    if (value > kMax) return Require(rounded == kMax, "values above int32 do not saturate");
    if (value < kMin) return Require(rounded == kMin, "values below int32 do not saturate");
    const double distance = std::fabs(rounded - value);
    Require(distance <= 0.5, "rounding moved the value by more than 0.5");
    if (distance == 0.5) Require(rounded % 2 == 0, "a tie did not round to even");
}

}  // namespace
}  // namespace maskcraft::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace maskcraft;
    using fuzz::Require;
    const double value = ReadNumber(fuzz::AsText(data, size));
    Require(!std::isnan(value), "ReadNumber gave NaN");
    fuzz::CheckRounding(value);
    if (std::isfinite(value)) {
        const std::string plain = PlainDecimalText(value);
        Require(plain.find_first_of(" \t\n") == std::string::npos, "PlainDecimalText wrote a blank");
        Require(value == ReadNumber(plain), "PlainDecimalText does not read back");
    }
    // The raw bytes as a double reach what the reader seldom gives: NaN,
    // subnormals, values just past the int32 ends.
    if (size >= sizeof(double)) {
        double raw;
        std::memcpy(&raw, data, sizeof raw);
        fuzz::CheckRounding(raw);
    }
    return 0;
}
