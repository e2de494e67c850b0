// The two rule sets keyed on the first octet: the address class shown to the
// user, and which of the other octet fields are open for typing.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "maskcraft/plan.h"

namespace maskcraft {

// The texts are constants: a refresh copies only what it shows.
struct Classification {
    std::string_view Caption;
    std::string_view MaskPrefix;
    // Set for classes A, B and C only; the other rows name no class.
    std::optional<ClassCode> Code;
};

// 1-126 class A, 127 loopback, 128-191 B, 192-223 C, 224-239 D,
// 240-255 E; anything else (0, fractions between rows) has no caption.
Classification ClassifyFirstOctet(double firstOctet);

// The fixed mask part joined with the subnetted octet: class B, prefix
// "255.255." and octet 224 give "255.255.224.0". No class gives "".
std::string SubnetMaskText(std::string_view prefix, ClassCode code, std::int32_t maskOctet);

enum class FieldColour { WindowBackground, ButtonFace };

struct FieldRule {
    std::string Text;
    bool ReadOnly = true;
    FieldColour Background = FieldColour::ButtonFace;
    bool TabStop = false;

    friend bool operator==(const FieldRule&, const FieldRule&) = default;
};

// Rules for the second, third and fourth octet fields. A window applies the
// three texts first, then each field's lock, colour and tab stop in order.
// Unlike the classifier, 127 counts as class A here.
std::array<FieldRule, 3> OctetFieldRules(double firstOctet);

}  // namespace maskcraft
