#include "maskcraft/plan.h"

#include <algorithm>
#include <string>

namespace maskcraft {

int SubnetBitsFor(std::int32_t count, NetworkPlan& plan) noexcept {
    struct Row {
        std::int32_t upTo;
        int bits;
    };
    // RFC 950: b bits give 2^b - 2 usable subnets; no count takes 1 bit.
    static constexpr Row kRows[] = {{1, 0}, {2, 2}, {6, 3}, {14, 4}, {30, 5}, {62, 6}, {126, 7}, {254, 8}};
    int bits = 0;
    if (count >= 0) {
        for (const Row& row : kRows) {
            if (count <= row.upTo) {
                bits = row.bits;
                break;
            }
        }
    }
    plan.MaxSubnets = static_cast<std::int16_t>(bits == 0 ? 1 : (1 << bits) - 2);
    return bits;
}

std::int32_t MaskOctetFor(std::int32_t bits) noexcept {
    // The octet's leading ones, then zeros.
    return (0xFF00 >> std::clamp(bits, 0, 8)) & 0xFF;
}

std::int32_t BinaryDigitsValue(std::int32_t number) noexcept {
    // Digits of |number| from the last; the sign's position adds nothing.
    std::int64_t magnitude = number;
    if (magnitude < 0) magnitude = -magnitude;
    std::int64_t sum = 0;
    for (std::int64_t weight = 1; magnitude > 0; magnitude /= 10, weight *= 2) sum += (magnitude % 10) * weight;
    return static_cast<std::int32_t>(sum);
}

std::optional<int> IncrementFor(int bits) noexcept {
    if (bits < 2 || bits > 8) return std::nullopt;
    return 1 << (8 - bits);
}

std::optional<std::string> IncrementText(int bits) {
    if (bits == 0) return std::string();
    const std::optional<int> increment = IncrementFor(bits);
    if (!increment) return std::nullopt;
    return std::to_string(*increment);
}

}  // namespace maskcraft
