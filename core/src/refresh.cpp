#include "maskcraft/refresh.h"

#include "maskcraft/classify.h"
#include "maskcraft/numeric.h"

namespace maskcraft {

bool OctetOutOfRange(std::string_view fieldText) noexcept { return ReadNumber(fieldText) > kMaxOctet; }

bool SubnetCountOutOfRange(std::string_view fieldText) noexcept {
    return ReadNumber(fieldText) > kMaxSubnetCount;
}

RefreshResult RefreshPlan(std::string_view firstOctetText, std::string_view subnetCountText, NetworkPlan& plan) {
    const Classification classification = ClassifyFirstOctet(ReadNumber(firstOctetText));
    plan.AddressClass = classification.Code.value_or(ClassCode::None);

    const double count = ReadNumber(subnetCountText);
    const int bits = SubnetBitsFor(RoundToInt32(count), plan);
    const std::int32_t maskOctet = MaskOctetFor(bits);

    plan.SubnetCount = count;
    // Sizing yields 0 bits, with no increment and an empty caption, or 2 to 8.
    const std::optional<int> increment = IncrementFor(bits);
    // Built in place: each caption is written once, straight into the result.
    return {{std::string(classification.Caption),
             SubnetMaskText(classification.MaskPrefix, plan.AddressClass, maskOctet),
             increment ? std::to_string(*increment) : std::string()},
            bits};
}

}  // namespace maskcraft
