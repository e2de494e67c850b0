#include "maskcraft/fields.h"

#include "maskcraft/numeric.h"
#include "maskcraft/refresh.h"

namespace maskcraft {
DetailsFields StartFields() {
    const FieldRule open{"", false, FieldColour::WindowBackground, true};
    DetailsFields fields{open, open, open, open, open};
    fields[3].ReadOnly = true;
    fields[3].TabStop = false;
    return fields;
}

FieldNotice ChangeField(DetailsFields& fields, std::size_t field, std::string_view text) {
    const bool octet = field < kSubnetCountField;
    if (octet) text = text.substr(0, kOctetFieldLength);
    if (fields[field].Text == text) return FieldNotice::None;

    FieldNotice notice = FieldNotice::None;
    if (octet && OctetOutOfRange(text)) {
        notice = FieldNotice::Octet;
        text = kOctetLimitText;
    } else if (!octet && SubnetCountOutOfRange(text)) {
        notice = FieldNotice::SubnetCount;
        text = kSubnetLimitText;
    }
    fields[field].Text = text;
    if (field == 0) {
        const auto rules = OctetFieldRules(ReadNumber(text));
        for (std::size_t k = 0; k < rules.size(); ++k) fields[k + 1] = rules[k];
    }
    return notice;
}

TypedFields TypeIntoFields(const std::array<std::string_view, kFieldCount>& texts) {
    TypedFields typed;
    for (std::size_t field = 0; field < kFieldCount; ++field) {
        if (typed.Fields[field].ReadOnly) continue;
        switch (ChangeField(typed.Fields, field, texts[field])) {
            case FieldNotice::Octet: typed.OctetNotice = true; break;
            case FieldNotice::SubnetCount: typed.SubnetCountNotice = true; break;
            case FieldNotice::None: break;
        }
    }
    return typed;
}

}  // namespace maskcraft
