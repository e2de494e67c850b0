// A JSON document read whole for a reader that walks it: its values in one
// array, each followed by what it holds, its strings in blocks that never
// move. Reading and freeing a plan file of a million values costs a third
// of a general document's, whose every value and key is an allocation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace maskcraft {

class JsonBuilder;

class JsonValue {
public:
    enum class Kind : std::uint8_t { Null, Boolean, Unsigned, Signed, Float, String, Object, Array };

    bool is_object() const noexcept { return kind_ == Kind::Object; }
    bool is_array() const noexcept { return kind_ == Kind::Array; }
    bool is_string() const noexcept { return kind_ == Kind::String; }
    bool is_boolean() const noexcept { return kind_ == Kind::Boolean; }
    bool is_number_unsigned() const noexcept { return kind_ == Kind::Unsigned; }

    std::string_view text() const noexcept { return text_; }      // a string's
    std::uint64_t number() const noexcept { return number_; }     // an unsigned number's
    bool boolean() const noexcept { return number_ != 0; }
    // An object's members or an array's elements.
    std::size_t size() const noexcept { return count_; }
    // A member's key.
    std::string_view key() const noexcept { return key_; }

    // What an object or array holds, in the file's order.
    class Iterator {
    public:
        explicit Iterator(const JsonValue* at) : at_(at) {}
        const JsonValue& operator*() const { return *at_; }
        const JsonValue* operator->() const { return at_; }
        Iterator& operator++() {
            at_ += at_->span_;
            return *this;
        }
        friend bool operator==(const Iterator&, const Iterator&) = default;

    private:
        const JsonValue* at_;
    };
    Iterator begin() const { return Iterator(this + 1); }
    Iterator end() const { return Iterator(this + span_); }
    // A member's value; the last one of that key, as a general reader keeps.
    const JsonValue* find(std::string_view name) const;

private:
    friend class JsonBuilder;
    std::string_view key_, text_;
    std::uint64_t number_ = 0;
    std::uint32_t span_ = 1;  // this value and all it holds
    std::uint32_t count_ = 0;
    Kind kind_ = Kind::Null;
};

class JsonDocument {
public:
    // The document, or why the text is none: the byte where it stops being
    // JSON, or that a number is too large to read.
    struct Refused {
        std::size_t Byte = 0;
        bool NumberTooLarge = false;
    };
    static std::variant<JsonDocument, Refused> Parse(std::string_view text);

    const JsonValue& Root() const { return values_.front(); }

private:
    std::vector<JsonValue> values_;
    std::vector<std::unique_ptr<char[]>> strings_;
};

}  // namespace maskcraft
