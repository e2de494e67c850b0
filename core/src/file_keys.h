// What the program's JSON files share: how a refused key is named, and the
// words for the ways of planning.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "maskcraft/address.h"
#include "maskcraft/plan_request.h"

namespace maskcraft {

// Where a value is, as messages name it: "count", "requests[3].hosts". Its
// text is made only for a refusal, as a large file holds millions of values.
// The strings and paths it is made of must outlive it.
class KeyPath {
public:
    KeyPath(const char* key) : piece_(key) {}
    KeyPath(const std::string& key) : base_(&key) {}
    KeyPath(const std::string& at, const char* key) : base_(&at), piece_(key) {}
    KeyPath(const KeyPath& parent, const char* member) : parent_(&parent), piece_(member) {}
    KeyPath(const KeyPath& parent, std::size_t index) : parent_(&parent), index_(index) {}

    std::string Text() const {
        std::string text = parent_ ? parent_->Text() : std::string();
        if (base_) text += *base_;
        if (piece_) text += piece_;
        if (index_ != kNoIndex) {
            text += '[';
            text += std::to_string(index_);
            text += ']';
        }
        return text;
    }

private:
    static constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);
    const KeyPath* parent_ = nullptr;
    const std::string* base_ = nullptr;
    const char* piece_ = nullptr;
    std::size_t index_ = kNoIndex;
};

// A refused key as messages name it: "\"requests[3].hosts\": why".
inline Refusal<std::string> KeyRefused(const KeyPath& key, const std::string& why) {
    std::string text = "\"";
    text += key.Text();
    text += "\": ";
    text += why;
    return Refusal(std::move(text));
}

// "count", "prefix" or "hosts", as files write them.
inline const char* PlanByName(PlanBy by) {
    switch (by) {
    case PlanBy::Count: return "count";
    case PlanBy::Prefix: return "prefix";
    case PlanBy::Hosts: return "hosts";
    }
    return "";
}

inline std::optional<PlanBy> PlanByNamed(std::string_view name) {
    for (const PlanBy by : {PlanBy::Count, PlanBy::Prefix, PlanBy::Hosts})
        if (name == PlanByName(by)) return by;
    return std::nullopt;
}

}  // namespace maskcraft
