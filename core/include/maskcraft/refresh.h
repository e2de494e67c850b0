// The field checks and the refresh cycle of the network details window, free
// of any window so that the desktop program and the report tool share them.
#pragma once

#include <string>
#include <string_view>

#include "maskcraft/plan.h"

namespace maskcraft {

inline constexpr std::string_view kOctetLimitText = "255";
inline constexpr std::string_view kSubnetLimitText = "254";
inline constexpr std::string_view kOctetNotice =
    "Each octet may not be larger than 8 bits wide. Each octet must be in the range 0 - 255 decimal.";
inline constexpr std::string_view kSubnetNotice =
    "This software does not support more than 254 subnets at present.";

// True when an octet field must be refused and set to "255". Negative values pass.
bool OctetOutOfRange(std::string_view fieldText) noexcept;

// True when the subnet-count field must be refused and set to "254".
bool SubnetCountOutOfRange(std::string_view fieldText) noexcept;

struct Captions {
    std::string AddressClass;  // Label2
    std::string SubnetMask;    // Label6
    std::string Increment;     // Label8

    friend bool operator==(const Captions&, const Captions&) = default;
};

// The captions of one refresh and the sizing behind them, for callers that
// want the numbers rather than read them back out of the captions.
struct RefreshResult : Captions {
    int SubnetBits = 0;  // 0 or 2 to 8
};

// One refresh: classifies the first octet, sizes the subnets, and stores the
// class code, the maximum and the requested count in the plan. A first octet
// outside classes A, B and C clears the class code, so no mask or ranges of
// an earlier, unrelated class linger.
RefreshResult RefreshPlan(std::string_view firstOctetText, std::string_view subnetCountText,
                     NetworkPlan& plan);

}  // namespace maskcraft
