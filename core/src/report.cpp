#include "maskcraft/report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "maskcraft/numeric.h"

#include "put.h"

namespace maskcraft {
namespace {

constexpr std::size_t kRuleWidth = 59;

void AppendRule(std::string& report, char c) { report.append(kRuleWidth, c).append("\r\n"); }

void AppendBoxed(std::string& report, std::string_view text, std::size_t leftPad) {
    const std::size_t start = report.size();
    report.push_back('|');
    report.append(leftPad, ' ').append(text);
    report.resize(start + kRuleWidth - 1, ' ');
    report.append("|\r\n");
}

// A line break pasted into a field would split a report line and leave a
// bare CR or LF among the CR LF line ends; it shows as a blank instead.
std::string WithoutLineBreaks(std::string_view text) {
    std::string line(text);
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return line;
}

// Per class A, B, C: one subnet asked for means no subnetting, so the whole
// classful network after the class octets.
constexpr std::string_view kWholeFirst[] = {".0.0.1", ".0.1", ".1"};
constexpr std::string_view kWholeLast[] = {".255.255.254", ".255.254", ".254"};

// Subnet i spans increment * i to increment * (i + 1) - 1 in the subnetted
// octet; class C has no octet after it, so the hosts skip the network and
// broadcast addresses there.
struct HostEnd {
    int offset;
    std::string_view suffix;
};
constexpr HostEnd kSubnetFirst[] = {{0, ".0.1"}, {0, ".1"}, {1, ""}};
constexpr HostEnd kSubnetLast[] = {{-1, ".255.254"}, {-1, ".254"}, {-2, ""}};

char* Put(char* out, std::string_view text) noexcept {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// At most 11 characters for an int, 24 for PlainDecimalText.
template <typename Number>
constexpr std::size_t kNumberWidth = std::is_same_v<Number, int> ? 11 : 24;

// The text of 0 to 999, its digits first and its length last: the subnet
// numbers and octets, three to a line, are copied rather than formatted,
// which took as long as the rest of the line.
struct SmallNumber {
    char bytes[4];
};
constexpr auto kSmallNumbers = [] {
    std::array<SmallNumber, 1000> table{};
    for (int n = 0; n < 1000; ++n) {
        char* digit = table[static_cast<std::size_t>(n)].bytes;
        if (n >= 100) *digit++ = static_cast<char>('0' + n / 100);
        if (n >= 10) *digit++ = static_cast<char>('0' + n / 10 % 10);
        *digit = static_cast<char>('0' + n % 10);
        table[static_cast<std::size_t>(n)].bytes[3] = static_cast<char>(n >= 100 ? 3 : n >= 10 ? 2 : 1);
    }
    return table;
}();

char* PutWideNumber(char* out, int value) noexcept { return std::to_chars(out, out + kNumberWidth<int>, value).ptr; }

inline char* PutNumber(char* out, int value) noexcept {
    if (value < 0 || value >= 1000) return PutWideNumber(out, value);
    // All four bytes at once: the room left for an int holds them.
    const SmallNumber& number = kSmallNumbers[static_cast<std::size_t>(value)];
    std::memcpy(out, number.bytes, sizeof number.bytes);
    return out + number.bytes[3];
}
char* PutNumber(char* out, double value) { return Put(out, PlainDecimalText(value)); }

// "SubNet i: <TAB>first<TAB> to<TAB>last" for i = 1 to count. The lines are
// written through a pointer into room made for their widest form, with the
// text between the numbers joined once: appending piece by piece took twice
// as long as formatting the numbers. Each host range also goes to `rows`,
// when given, cut from the line as written.
// Text between the numbers of a line. One of up to kPieceCopy bytes is
// copied whole with its padding in one move, which the lines' spare room
// takes: calling a copy for a few bytes cost more than the copy.
constexpr std::size_t kPieceCopy = 16;
class Piece {
public:
    explicit Piece(std::string text) : size_(text.size()), bytes_(std::move(text)) {
        bytes_.resize(std::max(size_, kPieceCopy));
    }
    std::size_t size() const noexcept { return size_; }
    char* PutInto(char* out) const noexcept {
        if (size_ <= kPieceCopy) std::memcpy(out, bytes_.data(), kPieceCopy);  // one move of a known size
        else std::memcpy(out, bytes_.data(), size_);
        return out + size_;
    }

private:
    std::size_t size_;
    std::string bytes_;
};

// Room for a line's three numbers: as wide as the largest the plan reaches,
// so that no more room is cleared than the lines take.
std::size_t WidestNumbers(std::int32_t count, int increment) noexcept {
    long long largest = std::max<long long>(count, std::llabs(increment) * (count + 1LL) + 2);
    std::size_t width = 2;  // a sign and a digit
    for (; largest >= 10; largest /= 10) ++width;
    return 3 * width;
}
std::size_t WidestNumbers(std::int32_t, double) noexcept { return kNumberWidth<int> + 2 * kNumberWidth<double>; }

template <typename Number>
void AppendSubnetLines(std::string& report, std::int32_t count, Number increment, std::size_t row,
                       std::string_view to, std::string_view network, std::vector<RangeRow>* rows) {
    const HostEnd& first = kSubnetFirst[row];
    const HostEnd& last = kSubnetLast[row];
    constexpr std::string_view start = "SubNet ";
    const Piece afterNumber(": \t" + std::string(network));
    const Piece between(std::string(first.suffix) + std::string(to) + std::string(network));
    const Piece lineEnd(std::string(last.suffix) + "\r\n");
    const std::size_t widest = start.size() + afterNumber.size() + between.size() + lineEnd.size() +
                               WidestNumbers(count, increment);

    const std::size_t used = report.size();
    report.resize(used + widest * static_cast<std::size_t>(count) + kPieceCopy);
    char* out = report.data() + used;
    for (std::int32_t i = 1; i <= count; ++i) {
        out = Put(out, start);
        out = PutNumber(out, i);
        out = afterNumber.PutInto(out);
        const char* const firstHost = out - network.size();
        out = PutNumber(out, increment * i + first.offset);
        const char* const firstEnd = out + first.suffix.size();
        out = between.PutInto(out);
        const char* const lastHost = out - network.size();
        out = PutNumber(out, increment * (i + Number{1}) + last.offset);
        const char* const lastEnd = out + last.suffix.size();
        out = lineEnd.PutInto(out);
        if (rows) rows->push_back({i, std::string(firstHost, firstEnd), std::string(lastHost, lastEnd)});
    }
    report.resize(static_cast<std::size_t>(out - report.data()));
}

void AppendRanges(std::string& report, const std::array<std::string, 4>& octets, const NetworkPlan& plan,
                  std::vector<RangeRow>* rows) {
    const std::int32_t count = ListedSubnetCount(plan);
    const ClassCode code = plan.AddressClass;
    if (code == ClassCode::None || count < 1) return;
    const auto row = static_cast<std::size_t>(code) - 1;
    const std::string_view to = code == ClassCode::C ? "\tto\t" : "\t to\t";  // class C drops the blank

    // The octets the class fixes, each followed by its dot.
    std::string network;
    for (std::size_t i = 0; i <= row; ++i) network.append(octets[i]).push_back('.');
    if (count == 1) {
        network.pop_back();
        const std::string firstHost = network + std::string(kWholeFirst[row]);
        const std::string lastHost = network + std::string(kWholeLast[row]);
        report.append("SubNet 1: \t").append(firstHost).append(to).append(lastHost).append("\r\n");
        if (rows) rows->push_back({1, firstHost, lastHost});
        return;
    }

    const double increment = plan.Increment;
    // A class C subnet of one or two addresses has no host between the
    // network and broadcast addresses; the formulas would run backwards.
    if (code == ClassCode::C && increment <= 2) {
        AppendReportLine(report, kNoUsableHostsLine);
        return;
    }
    // A whole increment, as the sizing gives, keeps every number whole and
    // within an int, where integers print as PlainDecimalText would.
    if (increment == std::trunc(increment) && std::fabs(increment) * (count + 3.0) < 1e9)
        AppendSubnetLines(report, count, static_cast<int>(increment), row, to, network, rows);
    else
        AppendSubnetLines(report, count, increment, row, to, network, rows);
}

}  // namespace

void AppendReportLine(std::string& report, std::string_view line) {
    report.append(line);
    report.append("\r\n");
}

// The checks keep the count within the maximum; the bound guards direct
// callers against a runaway loop.
std::int32_t ListedSubnetCount(const NetworkPlan& plan) noexcept {
    return std::min<std::int32_t>(RoundToInt32(plan.SubnetCount), plan.MaxSubnets);
}

std::string ComposeRangeReport(const ReportInputs& in, NetworkPlan& plan, std::vector<RangeRow>* rows) {
    plan.Increment = ReadNumber(in.IncrementCaption);
    const std::array<std::string, 4> octets = {WithoutLineBreaks(in.Octet1), WithoutLineBreaks(in.Octet2), WithoutLineBreaks(in.Octet3),
                                               WithoutLineBreaks(in.Octet4)};

    std::string report;
    // Room for the widest lines too, so that they do not move the header.
    report.reserve(2048 + 96 * static_cast<std::size_t>(plan.MaxSubnets > 0 ? plan.MaxSubnets : 0));
    AppendRule(report, '*');
    report.append("*       The Maskcraft").append(37, ' ').append("*\r\n");
    AppendRule(report, '*');
    report.append("\r\n");
    AppendRule(report, '-');
    AppendBoxed(report, "Subnet Layout", 21);
    AppendRule(report, '-');
    report.append("Network Address: ").append(octets[0]);
    for (std::size_t i = 1; i < octets.size(); ++i) report.append(".").append(octets[i]);
    report.append("\r\nAddress Class: ").append(WithoutLineBreaks(in.ClassCaption));
    report.append("\r\nNumber of Subnets: ").append(WithoutLineBreaks(in.SubnetCountText));
    report.append("\r\nSubnet Mask: ").append(WithoutLineBreaks(in.MaskCaption));
    report.append("\r\nMaximum subnets using the above subnet mask: ");
    AppendPlainDecimal(report, plan.MaxSubnets);
    report.append("\r\n\r\n");
    AppendRule(report, '-');
    AppendBoxed(report, "Host ID ranges for each subnet", 13);
    AppendRule(report, '-');
    if (rows) rows->clear();
    AppendRanges(report, octets, plan, rows);
    return report;
}

namespace {

// An octet field may hold a comma or a quote; such a field is quoted so
// the row keeps its three columns.
std::string CsvField(std::string_view text) {
    std::string field(2 * text.size() + 2, '\0');
    field.resize(static_cast<std::size_t>(put::PutCsvField(field.data(), text) - field.data()));
    return field;
}

}  // namespace

std::vector<std::string> RangeRowsCsv(const std::vector<RangeRow>& rows) {
    std::vector<std::string> lines{"number,first_host,last_host\r\n"};
    lines.reserve(rows.size() + 1);
    for (const RangeRow& row : rows)
        lines.push_back(std::to_string(row.Number) + ',' + CsvField(row.FirstHost) + ',' + CsvField(row.LastHost) +
                        "\r\n");
    return lines;
}

std::optional<SubnetLayout> LayoutSubnets(std::uint32_t network, int subnetBits, const NetworkPlan& plan) {
    if (plan.AddressClass == ClassCode::None) return std::nullopt;
    const int classBits = 8 * static_cast<int>(plan.AddressClass);
    const std::int32_t count = ListedSubnetCount(plan);

    SubnetLayout layout;
    layout.PrefixLength = classBits + (count == 1 ? 0 : subnetBits);
    const int hostBits = 32 - layout.PrefixLength;
    const std::uint64_t blockSize = std::uint64_t{1} << hostBits;
    layout.UsableHostsPerSubnet = hostBits < 2 ? 0 : static_cast<std::uint32_t>(blockSize - 2);
    if (layout.UsableHostsPerSubnet == 0 || count < 1) return layout;

    const std::uint32_t classMask = ~std::uint32_t{0} << (32 - classBits);
    const std::uint32_t base = network & classMask;
    // Subnet zero and the all-ones subnet are skipped (RFC 950), so the
    // first listed subnet is number 1; one requested subnet is the network itself.
    const int first = count == 1 ? 0 : 1;
    for (int i = 0; i < count; ++i) {
        const auto start = static_cast<std::uint32_t>(base + (first + i) * blockSize);
        const auto broadcast = static_cast<std::uint32_t>(start + blockSize - 1);
        layout.Subnets.push_back({i + 1, start, start + 1, broadcast - 1, broadcast});
    }
    return layout;
}

}  // namespace maskcraft
