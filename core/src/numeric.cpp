#include "maskcraft/numeric.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace maskcraft {
namespace {

bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Walks a text as the reader sees it: skipped characters never show.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) { SkipBlanks(); }
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    void Next() {
        ++pos_;
        SkipBlanks();
    }

private:
    void SkipBlanks() {
        while (pos_ < text_.size() && IsSkipped(text_[pos_])) ++pos_;
    }
    std::string_view text_;
    std::size_t pos_ = 0;
};

int DigitValue(char c, int radix) {
    int v = -1;
    if (IsDigit(c)) v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v < radix ? v : -1;
}

double ReadRadix(Cursor& in, int radix) {
    double value = 0;
    for (int d; (d = DigitValue(in.Peek(), radix)) >= 0; in.Next()) value = value * radix + d;
    return value;
}

double ReadDecimal(Cursor& in) {
    bool negative = false;
    if (in.Peek() == '+' || in.Peek() == '-') {
        negative = in.Peek() == '-';
        in.Next();
    }
    // Collect the significant digits and track where the point falls, so the
    // conversion below sees a short, locale-free text.
    std::string digits;
    long long pointShift = 0;  // decimal exponent contributed by the mantissa
    bool seenPoint = false;
    for (;; in.Next()) {
        const char c = in.Peek();
        if (IsDigit(c)) {
            if (digits.empty() && c == '0') {
                if (seenPoint) --pointShift;
                continue;
            }
            if (digits.size() < 800) {
                digits.push_back(c);
                if (seenPoint) --pointShift;
            } else if (!seenPoint) {
                ++pointShift;  // digits past double precision only scale
            }
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    long long exponent = 0;
    const char e = in.Peek();
    if (e == 'e' || e == 'E' || e == 'd' || e == 'D') {
        in.Next();
        bool negativeExponent = false;
        if (in.Peek() == '+' || in.Peek() == '-') {
            negativeExponent = in.Peek() == '-';
            in.Next();
        }
        for (; IsDigit(in.Peek()); in.Next()) {
            if (exponent < 100000) exponent = exponent * 10 + (in.Peek() - '0');
        }
        if (negativeExponent) exponent = -exponent;
    }
    if (digits.empty()) return negative ? -0.0 : 0.0;

    const long long scale = exponent + pointShift;
    // The magnitude's decimal exponent decides between overflow and underflow.
    const long long magnitude = scale + static_cast<long long>(digits.size()) - 1;
    double value;
    if (magnitude > 400) {
        value = std::numeric_limits<double>::infinity();
    } else if (magnitude < -400) {
        value = 0;
    } else {
        std::string text = digits + "e" + std::to_string(scale);
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        (void)end;
        if (ec == std::errc::result_out_of_range)
            value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        else if (ec != std::errc())
            value = 0;
    }
    return negative ? -value : value;
}

}  // namespace

double ReadNumber(std::string_view text) noexcept {
    Cursor in(text);
    if (in.Peek() == '&') {
        in.Next();
        const char kind = in.Peek();
        if (kind == 'h' || kind == 'H') {
            in.Next();
            return ReadRadix(in, 16);
        }
        if (kind == 'o' || kind == 'O') {
            in.Next();
            return ReadRadix(in, 8);
        }
        return 0;
    }
    try {
        return ReadDecimal(in);
    } catch (...) {
        return 0;  // only an allocation failure on absurd input gets here
    }
}

std::int32_t RoundToInt32(double value) noexcept {
    if (std::isnan(value)) return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double rounded = floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0)) rounded = floor + 1;
    if (rounded <= lo) return std::numeric_limits<std::int32_t>::min();
    if (rounded >= hi) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

void AppendPlainDecimal(std::string& text, double value) {
    std::array<char, 64> buffer;
    std::to_chars_result result;
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<long long>(value));
    } else {
        result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        if (result.ec != std::errc()) {
            text.push_back('0');
            return;
        }
    }
    text.append(buffer.data(), result.ptr);
}

std::string PlainDecimalText(double value) {
    std::string text;
    AppendPlainDecimal(text, value);
    return text;
}

}  // namespace maskcraft
