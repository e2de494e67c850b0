#include "maskcraft/classify.h"

#include "maskcraft/numeric.h"

namespace maskcraft {

Classification ClassifyFirstOctet(double o) {
    if (o >= 1 && o <= 126) return {"Class A", "255.", ClassCode::A};
    if (o == 127) return {"INVALID! Loopback Address", "", std::nullopt};
    if (o >= 128 && o <= 191) return {"Class B", "255.255.", ClassCode::B};
    if (o >= 192 && o <= 223) return {"Class C", "255.255.255.", ClassCode::C};
    if (o >= 224 && o <= 239) return {"Invalid host range! Class D Address", "", std::nullopt};
    if (o >= 240 && o <= 255) return {"Invalid host range! Class E Address", "", std::nullopt};
    return {};
}

std::string SubnetMaskText(const std::string& prefix, ClassCode code, std::int32_t maskOctet) {
    const std::string octet = PlainDecimalText(maskOctet);
    switch (code) {
        case ClassCode::A: return prefix + octet + ".0.0";
        case ClassCode::B: return prefix + octet + ".0";
        case ClassCode::C: return prefix + octet;
        case ClassCode::None: break;
    }
    return {};
}

std::array<FieldRule, 3> OctetFieldRules(double o) {
    const FieldRule locked{"0", true, FieldColour::ButtonFace, false};
    const FieldRule open{"", false, FieldColour::WindowBackground, true};
    if (o >= 128 && o <= 191) return {open, locked, locked};
    if (o >= 192 && o <= 223) return {open, open, locked};
    return {locked, locked, locked};  // 1-127 and everything else alike
}

}  // namespace maskcraft
