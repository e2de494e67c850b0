// The five fields of the network details window and what a change of one of
// them does to all five: the range checks and the octet field rules, free of
// any window, so that the report companion and the fuzzers hold the fields
// exactly as the window does.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "maskcraft/classify.h"

namespace maskcraft {

inline constexpr std::size_t kOctetFieldLength = 3;  // what an octet field holds
inline constexpr std::size_t kFieldCount = 5;        // four octets, then the subnet count
inline constexpr std::size_t kSubnetCountField = 4;

// Each field's text, lock, colour and tab stop, first octet first.
using DetailsFields = std::array<FieldRule, kFieldCount>;

enum class FieldNotice { None, Octet, SubnetCount };

// An empty window: every field empty and open, except the fourth octet,
// which is read-only and no tab stop from the start.
DetailsFields StartFields();

// The window's answer to a field's text becoming `text`: an octet is cut to
// the field's length; a number above the field's limit shows its notice and
// is replaced by the limit; a change of the first octet then applies
// OctetFieldRules to the other three. The same text again changes nothing.
FieldNotice ChangeField(DetailsFields& fields, std::size_t field, std::string_view text);

struct TypedFields {
    DetailsFields Fields = StartFields();
    bool OctetNotice = false;        // an octet was above 255 and is now "255"
    bool SubnetCountNotice = false;  // the count was above 254 and is now "254"
};

// The fields after a user typed each text into its field of an empty window,
// first octet first: a read-only field takes nothing, an empty text changes
// nothing, so "192", "168", "1" hold as typed while "10", "5" leave the
// second octet locked at "0".
TypedFields TypeIntoFields(const std::array<std::string_view, kFieldCount>& texts);

}  // namespace maskcraft
