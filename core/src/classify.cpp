#include "maskcraft/classify.h"

#include <algorithm>
#include <charconv>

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

std::string SubnetMaskText(std::string_view prefix, ClassCode code, std::int32_t maskOctet) {
    std::string_view suffix;
    switch (code) {
        case ClassCode::A: suffix = ".0.0"; break;
        case ClassCode::B: suffix = ".0"; break;
        case ClassCode::C: break;
        case ClassCode::None: return {};
    }
    char octet[11];
    const std::string_view digits(octet, static_cast<std::size_t>(std::to_chars(octet, octet + sizeof octet, maskOctet).ptr - octet));
    // Sized once and written in place: appending piece by piece took longer
    // than the rest of a refresh.
    std::string text(prefix.size() + digits.size() + suffix.size(), '\0');
    std::copy(suffix.begin(), suffix.end(),
              std::copy(digits.begin(), digits.end(), std::copy(prefix.begin(), prefix.end(), text.data())));
    return text;
}

std::array<FieldRule, 3> OctetFieldRules(double o) {
    const FieldRule locked{"0", true, FieldColour::ButtonFace, false};
    const FieldRule open{"", false, FieldColour::WindowBackground, true};
    if (o >= 128 && o <= 191) return {open, locked, locked};
    if (o >= 192 && o <= 223) return {open, open, locked};
    return {locked, locked, locked};  // 1-127 and everything else alike
}

}  // namespace maskcraft
