#include "json_document.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <limits>
#include <nlohmann/json.hpp>

namespace maskcraft {

const JsonValue* JsonValue::find(std::string_view name) const {
    const JsonValue* found = nullptr;
    for (const JsonValue& member : *this)
        if (member.key_ == name) found = &member;
    return found;
}

using Json = nlohmann::json;

// Builds the values in order from the parser's events, the containers
// still open on a stack of their places.
class JsonBuilder final : public nlohmann::json_sax<Json> {
public:
    JsonBuilder(std::vector<JsonValue>& values, std::vector<std::unique_ptr<char[]>>& strings)
        : values_(values), strings_(strings) {}

    std::optional<JsonDocument::Refused> refused;

    bool null() override {
        add(JsonValue::Kind::Null);
        return true;
    }
    bool boolean(bool value) override {
        add(JsonValue::Kind::Boolean).number_ = value ? 1 : 0;
        return true;
    }
    bool number_integer(number_integer_t) override {
        add(JsonValue::Kind::Signed);
        return true;
    }
    bool number_unsigned(number_unsigned_t value) override {
        add(JsonValue::Kind::Unsigned).number_ = value;
        return true;
    }
    bool number_float(number_float_t, const string_t&) override {
        add(JsonValue::Kind::Float);
        return true;
    }
    bool string(string_t& value) override {
        add(JsonValue::Kind::String).text_ = keep(value);
        return true;
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(JsonValue::Kind::Object); }
    bool key(string_t& value) override {
        key_ = keep(value);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(JsonValue::Kind::Array); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t byte, const std::string&, const nlohmann::detail::exception& e) override {
        // 406: a number past a double's range, such as 1E400.
        refused = JsonDocument::Refused{byte, e.id == 406};
        return false;
    }

private:
    JsonValue& add(JsonValue::Kind kind) {
        if (!open_.empty()) ++values_[open_.back()].count_;
        JsonValue& value = values_.emplace_back();
        value.kind_ = kind;
        value.key_ = std::exchange(key_, {});
        return value;
    }
    bool open(JsonValue::Kind kind) {
        add(kind);
        open_.push_back(values_.size() - 1);
        return true;
    }
    bool close() {
        JsonValue& value = values_[open_.back()];
        const std::size_t span = values_.size() - open_.back();
        if (span > std::numeric_limits<std::uint32_t>::max()) return false;
        value.span_ = static_cast<std::uint32_t>(span);
        open_.pop_back();
        return true;
    }
    // Strings live in blocks that never move, so the values can point into them.
    std::string_view keep(const std::string& text) {
        constexpr std::size_t kBlock = std::size_t{1} << 20;
        if (text.size() > left_) {
            const std::size_t size = std::max(kBlock, text.size());
            strings_.push_back(std::make_unique<char[]>(size));
            next_ = strings_.back().get();
            left_ = size;
        }
        if (!text.empty()) std::memcpy(next_, text.data(), text.size());
        const std::string_view kept(next_, text.size());
        next_ += text.size();
        left_ -= text.size();
        return kept;
    }

    std::vector<JsonValue>& values_;
    std::vector<std::unique_ptr<char[]>>& strings_;
    std::vector<std::size_t> open_;
    std::string_view key_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
};

std::variant<JsonDocument, JsonDocument::Refused> JsonDocument::Parse(std::string_view text) {
    JsonDocument document;
    document.values_.reserve(text.size() / 16);
    JsonBuilder builder(document.values_, document.strings_);
    const bool read = Json::sax_parse(text, &builder);
    if (builder.refused) return *builder.refused;
    // A document more than 2^32 values long is not a plan file any reader takes.
    if (!read || document.values_.empty()) return Refused{text.size()};
    return document;
}

}  // namespace maskcraft
