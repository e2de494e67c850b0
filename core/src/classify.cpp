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
    // Joined in a buffer and copied once: appending piece by piece took
    // longer than the rest of a refresh.
    char text[32];
    // No class's prefix is near this long; a caller's may be.
    if (prefix.size() > sizeof text - 16) return std::string(prefix).append(SubnetMaskText({}, code, maskOctet));
    char* out = std::copy(prefix.begin(), prefix.end(), text);
    out = std::to_chars(out, out + 11, maskOctet).ptr;
    out = std::copy(suffix.begin(), suffix.end(), out);
    return std::string(text, out);
}

std::array<FieldRule, 3> OctetFieldRules(double o) {
    const FieldRule locked{"0", true, FieldColour::ButtonFace, false};
    const FieldRule open{"", false, FieldColour::WindowBackground, true};
    if (o >= 128 && o <= 191) return {open, locked, locked};
    if (o >= 192 && o <= 223) return {open, open, locked};
    return {locked, locked, locked};  // 1-127 and everything else alike
}

}  // namespace maskcraft
