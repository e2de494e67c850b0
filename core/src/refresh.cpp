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

    RefreshResult result;
    result.AddressClass = classification.Caption;
    result.SubnetMask = SubnetMaskText(classification.MaskPrefix, plan.AddressClass, maskOctet);
    // Sizing only yields bit counts that have an increment caption.
    result.Increment = IncrementText(bits).value_or(std::string());
    result.SubnetBits = bits;
    plan.SubnetCount = count;
    return result;
}

}  // namespace maskcraft
