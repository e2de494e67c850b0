// The report composer and the refresh cycle against their floors, each the
// tightest code we could write that produces the same bytes for the same
// inputs, with no core code:
// - BM_TightestReport copies the 16 header lines as one block, then writes
//   each range line by copying a ready-made line for its number of digits and
//   patching the three copies of the subnet number, kept as text and counted
//   up in place (no division, no number formatting), into a string sized once
//   to the report's exact length.
// - BM_MinimalCaptions reads the two texts as plain integers, sizes by the
//   smallest b with 2^b - 2 >= count and formats the mask and increment with
//   std::to_chars, into strings short enough to need no allocation.
// The ratios, printed at the end, say how much the core spends beyond that.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "maskcraft/address_set.h"
#include "maskcraft/listing.h"
#include "maskcraft/refresh.h"
#include "maskcraft/report.h"
#include "maskcraft/vlsm.h"

namespace {

using namespace maskcraft;

constexpr int kSubnets = 254;

// 172.16.0.0 with 254 subnets: the longest report there is.
ReportInputs LargestReport(NetworkPlan& plan) {
    const Captions captions = RefreshPlan("172", "254", plan);
    return {"172", "16", "0", "0", "254", captions.AddressClass, captions.SubnetMask, captions.Increment};
}

constexpr std::string_view kHeader =
    "***********************************************************\r\n"
    "*       The Maskcraft                                     *\r\n"
    "***********************************************************\r\n"
    "\r\n"
    "-----------------------------------------------------------\r\n"
    "|                     Subnet Layout                       |\r\n"
    "-----------------------------------------------------------\r\n"
    "Network Address: 172.16.0.0\r\n"
    "Address Class: Class B\r\n"
    "Number of Subnets: 254\r\n"
    "Subnet Mask: 255.255.255.0\r\n"
    "Maximum subnets using the above subnet mask: 254\r\n"
    "\r\n"
    "-----------------------------------------------------------\r\n"
    "|             Host ID ranges for each subnet              |\r\n"
    "-----------------------------------------------------------\r\n";

// With an increment of 1, subnet i runs from 172.16.i.1 to 172.16.i.254.
// One ready-made line per number of digits, with the number's three places.
struct LineShape {
    std::string text;
    std::array<std::size_t, 3> at;
};

LineShape ShapeFor(std::size_t digits) {
    const std::string n(digits, '0');
    const std::string head = "SubNet ", mid1 = ": \t172.16.", mid2 = ".1\t to\t172.16.";
    return {head + n + mid1 + n + mid2 + n + ".254\r\n",
            {head.size(), head.size() + digits + mid1.size(), head.size() + 2 * digits + mid1.size() + mid2.size()}};
}

std::size_t TightestLength(const std::array<LineShape, 4>& shapes) {
    return kHeader.size() + 9 * shapes[1].text.size() + 90 * shapes[2].text.size() +
           (kSubnets - 99) * shapes[3].text.size();
}

std::string TightestReport() {
    static const std::array<LineShape, 4> shapes = {LineShape{}, ShapeFor(1), ShapeFor(2), ShapeFor(3)};
    static const std::size_t length = TightestLength(shapes);
    std::string report;
    report.resize(length);
    char* out = report.data();
    std::memcpy(out, kHeader.data(), kHeader.size());
    out += kHeader.size();
    char digits[3] = {'0', '0', '0'};  // the subnet number, most significant first
    std::size_t used = 1;
    for (int i = 1; i <= kSubnets; ++i) {
        // Count up in text: carry from the last digit, growing by one when it overflows.
        std::size_t d = 3;
        while (d-- > 0 && ++digits[d] > '9') digits[d] = '0';
        if (3 - used > d) used = 3 - d;
        const LineShape& shape = shapes[used];
        std::memcpy(out, shape.text.data(), shape.text.size());
        for (const std::size_t at : shape.at) std::memcpy(out + at, digits + 3 - used, used);
        out += shape.text.size();
    }
    return report;
}

// The three captions RefreshPlan shows, for texts of plain whole numbers.
Captions MinimalCaptions(std::string_view firstOctet, std::string_view count) {
    int octet = 0;
    int wanted = 0;
    std::from_chars(firstOctet.data(), firstOctet.data() + firstOctet.size(), octet);
    std::from_chars(count.data(), count.data() + count.size(), wanted);
    int bits = 0;
    if (wanted >= 2 && wanted <= 254)
        for (bits = 2; (1 << bits) - 2 < wanted;) ++bits;
    const auto put = [](std::string& text, int value) {
        char digits[4];
        text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    };
    Captions captions;
    std::string_view prefix, suffix;
    if (octet >= 1 && octet <= 126) {
        captions.AddressClass = "Class A", prefix = "255.", suffix = ".0.0";
    } else if (octet >= 128 && octet <= 191) {
        captions.AddressClass = "Class B", prefix = "255.255.", suffix = ".0";
    } else if (octet >= 192 && octet <= 223) {
        captions.AddressClass = "Class C", prefix = "255.255.255.";
    } else {
        return captions;  // no class: the texts this floor is measured on have one
    }
    captions.SubnetMask.append(prefix);
    put(captions.SubnetMask, bits == 0 ? 0 : 256 - (256 >> bits));
    captions.SubnetMask.append(suffix);
    if (bits != 0) put(captions.Increment, 256 >> bits);
    return captions;
}

void BM_ComposeReport254(benchmark::State& state) {
    NetworkPlan plan;
    const ReportInputs inputs = LargestReport(plan);
    const std::size_t bytes = ComposeRangeReport(inputs, plan).size();
    for (auto _ : state) {
        std::string report = ComposeRangeReport(inputs, plan);
        benchmark::DoNotOptimize(report.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ComposeReport254);

void BM_TightestReport(benchmark::State& state) {
    NetworkPlan plan;
    if (TightestReport() != ComposeRangeReport(LargestReport(plan), plan)) {
        state.SkipWithError("the tightest loop no longer writes the composer's text");
        return;
    }
    const std::size_t bytes = TightestReport().size();
    for (auto _ : state) {
        std::string report = TightestReport();
        benchmark::DoNotOptimize(report.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_TightestReport);

void BM_RefreshCycle(benchmark::State& state) {
    NetworkPlan plan;
    for (auto _ : state) {
        Captions captions = RefreshPlan("172", "254", plan);
        benchmark::DoNotOptimize(captions);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RefreshCycle);

void BM_MinimalCaptions(benchmark::State& state) {
    NetworkPlan plan;
    if (MinimalCaptions("172", "254") != RefreshPlan("172", "254", plan)) {
        state.SkipWithError("the minimal function no longer gives the refresh's captions");
        return;
    }
    for (auto _ : state) {
        Captions captions = MinimalCaptions("172", "254");
        benchmark::DoNotOptimize(captions);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MinimalCaptions);

// VLSM of 200,000 requests of assorted sizes in 10.0.0.0/8: arranging them
// (sorting by size), placing them packed, and placing them around taken
// space (first fit). No floor: these guard against a plan growing slower.
constexpr std::size_t kVlsmRequests = 200000;

std::shared_ptr<const std::vector<HostRequest>> ManyRequests() {
    static const auto requests = [] {
        auto list = std::make_shared<std::vector<HostRequest>>();
        std::uint64_t state = 1;
        constexpr std::uint64_t kHosts[] = {2, 6, 14, 30, 62};
        for (std::size_t i = 0; i < kVlsmRequests; ++i) {
            state = state * 6364136223846793005u + 1442695040888963407u;  // a fixed sequence, no <random> drift
            list->push_back({"r" + std::to_string(i), kHosts[(state >> 33) % 5]});
        }
        return std::shared_ptr<const std::vector<HostRequest>>(std::move(list));
    }();
    return requests;
}

// Every fourth /20 taken, so that free space comes in pieces.
Ipv4Set EveryFourthSlash20(const Ipv4Block& block) {
    std::vector<Ipv4Set::Range> ranges;
    for (std::uint32_t at = block.Network.ToValue(); at <= block.Last().ToValue() - 4095; at += 4 * 4096)
        ranges.push_back({at, at + 4095});
    return Ipv4Set(std::move(ranges));
}

void BM_VlsmArrange200k(benchmark::State& state) {
    const auto requests = ManyRequests();
    for (auto _ : state) {
        auto arranged = VlsmRequests::Arrange(requests);
        benchmark::DoNotOptimize(arranged);
    }
}
BENCHMARK(BM_VlsmArrange200k)->Unit(benchmark::kMillisecond);

void BM_VlsmPlace200k(benchmark::State& state) {
    const auto arranged = *VlsmRequests::Arrange(ManyRequests());
    const Ipv4Block block = *ParseIpv4Block("10.0.0.0/8");
    for (auto _ : state) {
        auto plan = VlsmPlan::Place(block, arranged);
        std::uint64_t sum = 0;
        for (std::uint64_t i = 0; i < plan->Size(); ++i) sum += plan->SubnetAt(i).Block.Network.ToValue();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_VlsmPlace200k)->Unit(benchmark::kMillisecond);

void BM_VlsmPlaceAroundTaken200k(benchmark::State& state) {
    const auto arranged = *VlsmRequests::Arrange(ManyRequests());
    const Ipv4Block block = *ParseIpv4Block("10.0.0.0/8");
    const Ipv4Set taken = EveryFourthSlash20(block);
    for (auto _ : state) {
        auto plan = VlsmPlan::Place(block, arranged, taken);
        std::uint64_t sum = 0;
        for (std::uint64_t i = 0; i < plan->Size(); ++i) sum += plan->SubnetAt(i).Block.Network.ToValue();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_VlsmPlaceAroundTaken200k)->Unit(benchmark::kMillisecond);

// The listing of that plan as CSV: the taken blocks among the subnets, then the free rest.
void BM_VlsmListAroundTaken200k(benchmark::State& state) {
    const auto arranged = *VlsmRequests::Arrange(ManyRequests());
    const Ipv4Block block = *ParseIpv4Block("10.0.0.0/8");
    const VlsmPlan plan = *VlsmPlan::Place(block, arranged, EveryFourthSlash20(block));
    for (auto _ : state) {
        const PlanListing listing(plan);
        StringOutput out;
        ListingWriter(listing, ListingFormat::Csv).WriteAll(out);
        benchmark::DoNotOptimize(out.Text().data());
    }
}
BENCHMARK(BM_VlsmListAroundTaken200k)->Unit(benchmark::kMillisecond);

// The console table, then the composer's time as a multiple of the bare loop's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            Mean& mean = times_[run.run_name.function_name];
            if (run.run_type == Run::RT_Iteration) {
                mean.sum += run.GetAdjustedCPUTime();
                ++mean.count;
            } else if (run.aggregate_name == "mean") {
                mean.aggregate = run.GetAdjustedCPUTime();  // repetitions shown as aggregates only
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        Ratio("ComposeRangeReport", "BM_ComposeReport254", "BM_TightestReport", 1.5);
        Ratio("RefreshPlan", "BM_RefreshCycle", "BM_MinimalCaptions", 2.5);
    }

private:
    struct Mean {
        double sum = 0;
        int count = 0;
        double aggregate = 0;
        double Value() const { return count > 0 ? sum / count : aggregate; }
    };
    void Ratio(const char* what, const std::string& ours, const std::string& floor, double aim) {
        const auto a = times_.find(ours);
        const auto b = times_.find(floor);
        if (a == times_.end() || b == times_.end()) return;
        char line[112];
        std::snprintf(line, sizeof line, "%s: %.2fx the CPU time of its floor (aim: at most %gx)\n", what,
                      a->second.Value() / b->second.Value(), aim);
        GetOutputStream() << line << std::flush;
    }

    std::map<std::string, Mean> times_;
};

// Another output format asked for on the command line gets the library's own reporter.
bool ConsoleOutput(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.rfind("--benchmark_format=", 0) == 0) return arg == "--benchmark_format=console";
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool console = ConsoleOutput(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(isatty(STDOUT_FILENO) ? RatioReporter::OO_ColorTabular : RatioReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(console ? &reporter : nullptr);
    benchmark::Shutdown();
    return 0;
}
