// The report composer against its floor: BM_BareFormatLoop writes the same
// report text with plain appends and std::to_chars and no core code, so the
// ratio of the two times, printed at the end, says how much the composer
// spends beyond formatting itself.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "maskcraft/refresh.h"
#include "maskcraft/report.h"

namespace {

using namespace maskcraft;

constexpr int kSubnets = 254;

// 172.16.0.0 with 254 subnets: the longest report there is.
ReportInputs LargestReport(NetworkPlan& plan) {
    const Captions captions = RefreshPlan("172", "254", plan);
    return {"172", "16", "0", "0", "254", captions.AddressClass, captions.SubnetMask, captions.Increment};
}

void AppendNumber(std::string& text, int value) {
    std::array<char, 16> digits;
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    text.append(digits.data(), end);
}

// The same text as ComposeRangeReport gives for LargestReport, as directly as
// it can be written.
std::string BareReport() {
    static constexpr std::string_view kHeader[] = {
        "***********************************************************",
        "*       The Maskcraft                                     *",
        "***********************************************************",
        "",
        "-----------------------------------------------------------",
        "|                     Subnet Layout                       |",
        "-----------------------------------------------------------",
        "Network Address: 172.16.0.0",
        "Address Class: Class B",
        "Number of Subnets: 254",
        "Subnet Mask: 255.255.255.0",
        "Maximum subnets using the above subnet mask: 254",
        "",
        "-----------------------------------------------------------",
        "|             Host ID ranges for each subnet              |",
        "-----------------------------------------------------------",
    };
    std::string report;
    report.reserve(2048 + 64 * kSubnets);
    for (std::string_view line : kHeader) {
        report.append(line);
        report.append("\r\n");
    }
    for (int i = 1; i <= kSubnets; ++i) {
        report.append("SubNet ");
        AppendNumber(report, i);
        report.append(": \t172.16.");
        AppendNumber(report, i);
        report.append(".1\t to\t172.16.");
        AppendNumber(report, i);
        report.append(".254\r\n");
    }
    return report;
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

void BM_BareFormatLoop(benchmark::State& state) {
    NetworkPlan plan;
    if (BareReport() != ComposeRangeReport(LargestReport(plan), plan)) {
        state.SkipWithError("the bare loop no longer writes the composer's text");
        return;
    }
    const std::size_t bytes = BareReport().size();
    for (auto _ : state) {
        std::string report = BareReport();
        benchmark::DoNotOptimize(report.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_BareFormatLoop);

void BM_RefreshCycle(benchmark::State& state) {
    NetworkPlan plan;
    for (auto _ : state) {
        Captions captions = RefreshPlan("172", "254", plan);
        benchmark::DoNotOptimize(captions);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RefreshCycle);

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
        const auto compose = times_.find("BM_ComposeReport254");
        const auto bare = times_.find("BM_BareFormatLoop");
        if (compose == times_.end() || bare == times_.end()) return;
        const double ratio = compose->second.Value() / bare->second.Value();
        char line[96];
        std::snprintf(line, sizeof line, "\nComposeRangeReport: %.2fx the bare loop's CPU time (aim: at most 1.5x)\n", ratio);
        GetOutputStream() << line << std::flush;
    }

private:
    struct Mean {
        double sum = 0;
        int count = 0;
        double aggregate = 0;
        double Value() const { return count > 0 ? sum / count : aggregate; }
    };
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
