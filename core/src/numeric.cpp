/*
 * Reads doubles from text, rounds them to 32-bit integers and prints them, independent of locale.
 * ReadNumber tries a short run of plain digits first, then walks the text with a Cursor that hides
 * blanks, going to ReadRadix after an &h or &o prefix and otherwise to ReadDecimal. Reading stops
 * at the first character that does not fit and keeps the value so far, so bad input yields a
 * number, not an error.
 */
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
    // The '\0' at the end is no digit, sign or exponent letter, so the reading loops stop there
    // without a check of their own.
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

// Gives -1 for a character outside the radix, which ends ReadRadix: '8' is 8 in radix 16 but -1 in
// radix 8.
int DigitValue(char c, int radix) {
    int v = -1;
    if (IsDigit(c)) v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v < radix ? v : -1;
}

double ReadRadix(Cursor& in, int radix) {
    // Summing in a double means long input loses low bits instead of wrapping; "1F" in radix 16
    // gives 1 * 16 + 15 = 31.
    double value = 0;
    for (int d; (d = DigitValue(in.Peek(), radix)) >= 0; in.Next()) value = value * radix + d;
    return value;
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double ReadDecimal(Cursor& in) {
    bool negative = false;
    if (in.Peek() == '+' || in.Peek() == '-') {
        negative = in.Peek() == '-';
        in.Next();
    }
    // Collect the significant digits and track where the point falls, so the
    // conversion below sees a short, locale-free text: the digits, then "e"
    // and the scale.
    constexpr std::size_t kMaxDigits = 800;
    // The 24 spare bytes hold the "e" and the scale, at most 20 characters for a 64-bit integer.
    std::array<char, kMaxDigits + 24> text;
    std::size_t digits = 0;
    long long pointShift = 0;  // decimal exponent contributed by the mantissa
    bool seenPoint = false;
    for (;; in.Next()) {
        const char c = in.Peek();
        if (IsDigit(c)) {
            // Leading zeros are not stored, only counted after the point: "0.0012" keeps the
            // digits 12 with pointShift -4.
            if (digits == 0 && c == '0') {
                if (seenPoint) --pointShift;
                continue;
            }
            if (digits < kMaxDigits) {
                text[digits++] = c;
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
            // Later digits are consumed but ignored, which holds the exponent below 1000000 and
            // prevents overflow.
            if (exponent < 100000) exponent = exponent * 10 + (in.Peek() - '0');
        }
        if (negativeExponent) exponent = -exponent;
    }
    // Returning before the scale is looked at keeps "0e999" zero instead of infinity; the sign
    // survives as -0.0.
    if (digits == 0) return negative ? -0.0 : 0.0;

    // For "1.5e3" the digits are 15, pointShift is -1 and the scale 2, so the magnitude is 3 and
    // the result 15 * 100.
    const long long scale = exponent + pointShift;
    // The magnitude's decimal exponent decides between overflow and underflow.
    const long long magnitude = scale + static_cast<long long>(digits) - 1;
    double value;
    if (digits <= 15 && scale >= -22 && scale <= 22) {
        // Up to 15 digits and powers of ten to 1e22 are exact doubles, so one
        // multiplication or division rounds as the full conversion would.
        std::int64_t whole = 0;
        for (std::size_t i = 0; i < digits; ++i) whole = whole * 10 + (text[i] - '0');
        value = static_cast<double>(whole);
        value = scale < 0 ? value / kPowersOfTen[-scale] : value * kPowersOfTen[scale];
    } else if (magnitude > 400) {
        value = std::numeric_limits<double>::infinity();
    } else if (magnitude < -400) {
        value = 0;
    } else {
        text[digits] = 'e';
        char* const end = std::to_chars(text.data() + digits + 1, text.data() + text.size(), scale).ptr;
        const std::errc ec = std::from_chars(text.data(), end, value).ec;
        // from_chars leaves value untouched when the result is out of range, so it must be set
        // here.
        if (ec == std::errc::result_out_of_range)
            value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        else if (ec != std::errc())
            value = 0;
    }
    return negative ? -value : value;
}

// What a field mostly holds, a short run of plain digits, read at once;
// false for anything else.
bool ReadPlainDigits(std::string_view text, double& value) {
    // Nine digits reach at most 999999999, which fits an int32 without an overflow check.
    if (text.empty() || text.size() > 9) return false;
    std::int32_t whole = 0;
    for (const char c : text) {
        if (!IsDigit(c)) return false;
        whole = whole * 10 + (c - '0');
    }
    value = whole;
    return true;
}

}  // namespace

double ReadNumber(std::string_view text) noexcept {
    if (double value; ReadPlainDigits(text, value)) return value;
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
    return ReadDecimal(in);
}

std::int32_t RoundToInt32(double value) noexcept {
    // NaN must leave first, since converting it to an integer is undefined.
    if (std::isnan(value)) return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    if (value > lo && value < hi) {  // the common case, a whole number, needs no rounding
        const auto whole = static_cast<std::int32_t>(value);
        if (whole == value) return whole;
    }
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double rounded = floor;
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 has floor -3, which is
    // odd, so it gives -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0)) rounded = floor + 1;
    // Clamping comes before the cast, which is undefined out of range; infinities end up at the
    // limits too.
    if (rounded <= lo) return std::numeric_limits<std::int32_t>::min();
    if (rounded >= hi) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

void AppendPlainDecimal(std::string& text, double value) {
    std::array<char, 64> buffer;
    std::to_chars_result result;
    // Whole numbers below 1e15 go through an integer, so 100000 is not printed as "1e+05" and -0.0
    // loses its sign.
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
